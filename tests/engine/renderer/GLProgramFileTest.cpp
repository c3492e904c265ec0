/*
 * Checks programs whose fragment shader is read from a file, and the rebuilding of programs when
 * the renderer is recreated. The fixture points the engine's file search at a temporary folder, so
 * a test writes a shader there and then asks for it by relative path. Failures must give a null
 * program and a log line that tells an unreadable file from one that does not compile.
 */
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Shaders.h"
#include "engine/resources/FileUtils.h"
#include "support/GLTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using engine::GLProgram;

namespace {

// u_level feeds the output colour so that the GLSL compiler keeps it; an unused uniform may be
// dropped and would then have location -1.
constexpr const char* kRedFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture0;
uniform float u_level;
void main()
{
    gl_FragColor = vec4(u_level, 0.0, 0.0, texture2D(u_texture0, v_texCoord).a);
}
)";

class GLProgramFileTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        engine::FileUtils::getInstance().setSearchPaths({dir.str()});
    }
    void TearDown() override
    {
        // The search path names this test's folder, so the singleton is dropped to keep it from
        // reaching the next test.
        engine::FileUtils::destroyInstance();
        GLTest::TearDown();
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(GLProgramFileTest, AFragmentShaderFileIsFoundThroughTheFileLayer)
{
    dir.write("shaders/red.fsh", kRedFragment);
    GLProgram* program =
        GLProgram::createWithFragmentFile(engine::shaders::positionTextureColorNoModelViewVert, "shaders/red.fsh");
    ASSERT_NE(program, nullptr);
    EXPECT_GE(program->getUniformLocation("u_level"), 0);
    EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD), 2);
}

TEST_F(GLProgramFileTest, AMissingOrBrokenFileGivesNoProgramAndSaysWhy)
{
    engine::LogCapture log;
    EXPECT_EQ(GLProgram::createWithFragmentFile(engine::shaders::positionTextureColorVert, "shaders/none.fsh"), nullptr);
    EXPECT_TRUE(log.contains("cannot read the shader file shaders/none.fsh"));
    // The file can be read, but a vec3 cannot be assigned to the vec4 gl_FragColor.
    dir.write("shaders/bad.fsh", "void main() { gl_FragColor = vec3(1.0); }");
    EXPECT_EQ(GLProgram::createWithFragmentFile(engine::shaders::positionTextureColorVert, "shaders/bad.fsh"), nullptr);
    EXPECT_TRUE(log.contains("cannot compile the fragment shader"));
}

TEST_F(GLProgramFileTest, RecreatingTheRendererRebuildsTheCachedProgramsAndThenTellsTheListeners)
{
    GLProgram* grey = engine::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_POSITION_TEXTURE_GREY);
    const unsigned generation = grey->getGeneration();
    int heard = 0;
    unsigned generationHeard = 0;
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addCustomEventListener("event_renderer_recreated", [&](engine::EventCustom*) {
        ++heard;
        // Reading the generation inside the callback shows that the program was rebuilt before the
        // event went out, not merely by the end of recreateRenderer.
        generationHeard = grey->getGeneration();
    });
    engine::Director::getInstance()->recreateRenderer();
    EXPECT_EQ(heard, 1);
    EXPECT_NE(generationHeard, generation);
    // The callback refers to locals of this test, so it must be gone before they are.
    dispatcher->removeCustomEventListeners("event_renderer_recreated");
}
