/*
 * Runs the HTTP client against a small server on the loopback interface and checks answers,
 * errors, time-outs, redirects, queueing, cancellation and certificate checks. A test gives the
 * server a handler, sends a request whose callback fills a local variable, and then drains the
 * main-thread queue until that variable is set. Callbacks run only inside such a drain, so the
 * variables they write need no lock but must outlive the request. The client is one shared
 * instance: the fixture sets its time-outs before each test and destroys it afterwards.
 */
#include "engine/network/HttpClient.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"
#include "engine/base/MainThread.h"
#include "support/MainThreadWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using loopback::LoopbackHttpServer;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::optional<std::string> helloWorld(const loopback::Request&)
{
    return loopback::answer(200, "hello", {"X-Test: 1"});
}

// What a callback leaves behind. The response stays empty until the callback has run, which is how
// tests tell "not answered yet" from a failed request.
struct Answer {
    std::optional<HttpResponse> response;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Marks the test's own thread as the main one before the client is used, since answers are
        // handed over there.
        engine::markMainThread();
        client()->setTimeoutForConnect(2);
        client()->setTimeoutForRead(2);
    }
    // Time-outs, the size limit and the CA file are set on the shared instance, so it is destroyed
    // to keep them out of the next test.
    void TearDown() override { HttpClient::destroyInstance(); }

    static HttpClient* client() { return HttpClient::getInstance(); }

    // The callback holds answer by reference, so the caller must keep it alive until the answer
    // has come or the client is destroyed. No request type is set, and the server then sees a GET.
    static HttpRequest get(const std::string& url, Answer& answer, const std::string& tag = "test")
    {
        HttpRequest request;
        request.setUrl(url);
        request.setTag(tag);
        request.setResponseCallback([&answer](const HttpResponse& response) {
            answer.response = response;
            answer.thread = std::this_thread::get_id();
        });
        return request;
    }

    // Sends and waits (bounded) for the answer on the main thread.
    static const HttpResponse& fetch(HttpRequest request, Answer& answer, bool immediate = false)
    {
        immediate ? client()->sendImmediate(std::move(request)) : client()->send(std::move(request));
        EXPECT_TRUE(testsupport::drainUntil([&] { return answer.response.has_value(); }, 10s));
        // With no answer after 10 s the check above has already failed. A blank response is put in
        // so that the returned reference is valid and the test can go on to report its other
        // checks.
        if (!answer.response)
            answer.response.emplace(HttpRequest{});
        return *answer.response;
    }
};

TEST_F(HttpClientTest, AnswerArrivesOnTheMainThreadOnlyAtADrain)
{
    LoopbackHttpServer server(&helloWorld);
    Answer answer;
    client()->send(get(server.url("/version?channel=1"), answer, "GET immediate PHP"));

    // Let the worker finish without draining: nothing may reach the callback yet.
    const auto deadline = Clock::now() + 5s;
    // Waiting on the server's list proves the request went out. The further 100 ms give the reply
    // time to come back, so an empty answer afterwards means it is held for the drain and not
    // merely late.
    while (server.requests().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(answer.response.has_value());

    ASSERT_TRUE(testsupport::drainUntil([&] { return answer.response.has_value(); }));
    const HttpResponse& response = *answer.response;
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
    EXPECT_TRUE(response.isSucceed());
    EXPECT_EQ(response.getResponseCode(), 200);
    EXPECT_EQ(response.getResponseData(), "hello");
    EXPECT_EQ(response.getErrorBuffer(), "");
    EXPECT_EQ(response.getHttpRequest().getTag(), "GET immediate PHP");
    // Headers are kept as whole "Name: value" lines, so the search compares the complete text.
    EXPECT_NE(std::find(response.getResponseHeaders().begin(), response.getResponseHeaders().end(), "X-Test: 1"),
              response.getResponseHeaders().end());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/version?channel=1");
}

TEST_F(HttpClientTest, FailuresAreReportedWithCodeAndErrorText)
{
    // Picks the reply by path. The last path redirects to itself, so following it can end only at
    // the client's redirect limit.
    LoopbackHttpServer server([](const loopback::Request& request) -> std::optional<std::string> {
        if (request.target == "/missing")
            return loopback::answer(404, "no such page");
        if (request.target == "/huge")
            return loopback::answer(200, std::string(5000, 'x'));
        if (request.target == "/huge-chunked")
            return loopback::answer(200, std::string(5000, 'x'), {}, true);
        if (request.target == "/loop")
            return loopback::answer(302, "", {"Location: /loop"});
        return loopback::answer(200, "fine");
    });
    // Both oversized bodies have 5000 bytes, well past this limit, while the short 404 page stays
    // below it and is still delivered.
    client()->setMaxResponseSize(1000);
    // The error column is a part of the message, not all of it. "onnect" and "rotocol" lack their
    // first letter so that either capitalisation matches. Code 0 stands for a request that never
    // got an HTTP status; an oversized body keeps its 200 but loses the data.
    const struct {
        std::string url;
        long code;
        std::string body;
        std::string error;
    } cases[] = {
        {server.url("/missing"), 404, "no such page", "HTTP response code 404"},
        {"http://127.0.0.1:" + std::to_string(loopback::unusedPort()) + "/", 0, "", "onnect"},
        {server.url("/huge"), 200, "", "response body larger than 1000 bytes"},
        {server.url("/huge-chunked"), 200, "", "response body larger than 1000 bytes"},
        {server.url("/loop"), 302, "", "redirects"},
        {"file:///etc/passwd", 0, "", "rotocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Answer answer;
        const HttpResponse& response = fetch(get(c.url, answer), answer);
        EXPECT_FALSE(response.isSucceed());
        EXPECT_EQ(response.getResponseCode(), c.code);
        EXPECT_EQ(response.getResponseData(), c.body);
        EXPECT_NE(response.getErrorBuffer().find(c.error), std::string::npos) << response.getErrorBuffer();
    }
}

TEST_F(HttpClientTest, SilentServerFailsAfterTheReadTimeOut)
{
    // An empty optional makes the server take the request and send nothing back.
    LoopbackHttpServer server([](const loopback::Request&) { return std::optional<std::string>(); });
    client()->setTimeoutForRead(1);
    Answer answer;
    const auto started = Clock::now();
    const HttpResponse& response = fetch(get(server.url("/"), answer), answer);
    const auto waited = Clock::now() - started;

    EXPECT_FALSE(response.isSucceed());
    EXPECT_EQ(response.getResponseCode(), 0);
    EXPECT_EQ(response.getErrorBuffer(), "read time-out: no data for 1 s");
    // The lower bound shows that the time-out does not fire early, and the upper one leaves 3 s of
    // slack for a slow machine.
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 4s);
}

TEST_F(HttpClientTest, RedirectsAreFollowed)
{
    LoopbackHttpServer server([](const loopback::Request& request) {
        if (request.target == "/old")
            return loopback::answer(302, "moved", {"Location: /new", "X-Hop: first"});
        return loopback::answer(200, "arrived", {"X-Hop: last"});
    });
    Answer answer;
    const HttpResponse& response = fetch(get(server.url("/old"), answer), answer);
    EXPECT_TRUE(response.isSucceed());
    EXPECT_EQ(response.getResponseData(), "arrived");
    const auto& headers = response.getResponseHeaders();
    // Only the final reply's headers may remain. Both hops send X-Hop with different values, so a
    // leftover line from the 302 would be found.
    EXPECT_NE(std::find(headers.begin(), headers.end(), "X-Hop: last"), headers.end());
    EXPECT_EQ(std::find(headers.begin(), headers.end(), "X-Hop: first"), headers.end());
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpClientTest, PostSendsItsBodyAndHeaders)
{
    LoopbackHttpServer server([](const loopback::Request& request) {
        return loopback::answer(200, request.method + ":" + request.body);
    });
    // The explicit length is needed because the text holds a zero byte, where a plain conversion
    // would stop after 13 bytes. Those 13, the bytes 0, 1 and 255, and the literal's closing zero
    // make 17.
    const std::string body("name=a&bytes=\0\x01\xff", 17);
    Answer answer;
    HttpRequest request = get(server.url("/submit"), answer);
    request.setRequestType(HttpRequest::Type::POST);
    request.setRequestData(body);
    request.setHeaders({"Content-Type: application/octet-stream", "X-Token: abc"});
    const HttpResponse& response = fetch(std::move(request), answer);

    EXPECT_TRUE(response.isSucceed());
    EXPECT_EQ(response.getResponseData(), "POST:" + body);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].hasHeader("X-Token: abc"));
    EXPECT_TRUE(requests[0].hasHeader("Content-Type: application/octet-stream"));
}

TEST_F(HttpClientTest, QueuedRequestsAllAnswerWithTheirOwnTags)
{
    LoopbackHttpServer server([](const loopback::Request& request) { return loopback::answer(200, request.target); });
    std::map<std::string, std::string> answers;
    for (int i = 0; i < 10; ++i) {
        HttpRequest request;
        request.setUrl(server.url("/item" + std::to_string(i)));
        request.setTag("tag" + std::to_string(i));
        // Storing by tag makes the order of arrival irrelevant, and the later loop notices a body
        // paired with the wrong request.
        request.setResponseCallback([&answers](const HttpResponse& response) {
            answers[response.getHttpRequest().getTag()] = response.getResponseData();
        });
        client()->send(std::move(request));
    }
    ASSERT_TRUE(testsupport::drainUntil([&] { return answers.size() == 10; }, 10s));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(answers["tag" + std::to_string(i)], "/item" + std::to_string(i));
}

TEST_F(HttpClientTest, SendImmediateDoesNotWaitBehindQueuedRequests)
{
    // The slow path is never answered, so each such request stays open until its read time-out.
    LoopbackHttpServer server([](const loopback::Request& request) -> std::optional<std::string> {
        if (request.target == "/slow")
            return std::nullopt;
        return loopback::answer(200, "fast");
    });
    // Longer than the 3 s allowed for the fast answer, so that answer cannot have waited for a
    // slow request to expire.
    client()->setTimeoutForRead(5);
    int slowAnswers = 0;
    for (int i = 0; i < 6; ++i) {
        HttpRequest slow;
        slow.setUrl(server.url("/slow"));
        slow.setResponseCallback([&slowAnswers](const HttpResponse&) { ++slowAnswers; });
        client()->send(std::move(slow));
    }
    Answer answer;
    const auto started = Clock::now();
    const HttpResponse& response = fetch(get(server.url("/fast"), answer), answer, true);
    EXPECT_EQ(response.getResponseData(), "fast");
    EXPECT_LT(Clock::now() - started, 3s);
    EXPECT_EQ(slowAnswers, 0);
}

TEST_F(HttpClientTest, DestroyCancelsRunningRequestsWithoutAnswering)
{
    LoopbackHttpServer server([](const loopback::Request&) { return std::optional<std::string>(); });
    // Far longer than the 3 s allowed below, so a quick return can come only from cancelling, not
    // from the time-out.
    client()->setTimeoutForRead(30);
    Answer answer;
    client()->send(get(server.url("/"), answer));
    const auto deadline = Clock::now() + 5s;
    // The request must have reached the server first; otherwise the test would only cover one that
    // was still queued.
    while (server.requests().empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(2ms);

    const auto started = Clock::now();
    HttpClient::destroyInstance();
    EXPECT_LT(Clock::now() - started, 3s);
    // Gives an answer that was already posted the chance to run, so the empty result means that
    // none was delivered. TearDown then destroys the instance a second time, which must do no
    // harm.
    testsupport::drainFor(20ms);
    EXPECT_FALSE(answer.response.has_value());
}

class HttpsTest : public HttpClientTest {
protected:
    // Holds the CA file. As a member it outlasts every request of the test that may read it.
    testsupport::TempDir dir;
};

TEST_F(HttpsTest, CertificatesAndHostNamesAreVerified)
{
    const struct {
        const char* subjectAltName;
        bool trusted;
        bool succeeds;
    } cases[] = {
        {"IP:127.0.0.1", false, false},      // self-signed, unknown to the system
        {"IP:127.0.0.1", true, true},        // the same certificate, trusted
        {"DNS:other.example", true, false},  // trusted, but issued for another host
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.subjectAltName) + (c.trusted ? " trusted" : " untrusted"));
        const auto certificate = loopback::makeSelfSignedCertificate(c.subjectAltName);
        // The server borrows the raw context pointer, so the context is declared first and
        // therefore destroyed after the server.
        const auto context = loopback::makeServerContext(certificate);
        LoopbackHttpServer server(&helloWorld, context.get());
        // Set anew for each row, because the client is shared and would otherwise keep the choice
        // of the row before.
        client()->setSslCaFile(c.trusted ? dir.write("trusted.pem", certificate.certificatePem) : "");

        Answer answer;
        const HttpResponse& response = fetch(get(server.url("/"), answer), answer);
        EXPECT_EQ(response.isSucceed(), c.succeeds) << response.getErrorBuffer();
        EXPECT_EQ(response.getResponseData(), c.succeeds ? "hello" : "");
        if (!c.succeeds) {
            // The message must name the certificate, so a refused connection or a time-out cannot
            // pass for a failed verification.
            EXPECT_NE(response.getErrorBuffer().find("certificate"), std::string::npos) << response.getErrorBuffer();
        }
    }
}

} // namespace
