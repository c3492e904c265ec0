/*
 * Serves clock readings and digests by forwarding to the engine clock and the MD5 helper.
 */
#include "FrameWork/FW_FrameWork/CUtilDelegate.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "engine/base/Clock.h"

#include <ctime>

int64_t CUtilDelegate::milliSecondNow() { return engine::Clock::nowMs(); }

int CUtilDelegate::SecondCurDay()
{
    const time_t now = static_cast<time_t>(engine::Clock::nowSeconds());
    tm local{};
    localtime_r(&now, &local);
    // At 01:02:03 local time this gives 3600 + 120 + 3 = 3723.
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string CUtilDelegate::getMd5(std::string_view text) { return CMd5Util::GetMd5CodeByString(text); }

int CUtilDelegate::SetClipData(const char*) { return 0; }
