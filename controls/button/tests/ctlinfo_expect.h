// Checks the one-type information record every control library returns to the dialog editor,
// and frees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ctlinfo.h"

struct ExpectedCtlInfo {
    const char *className, *title;
    uint16_t width, height;
    uint32_t style;
    const char *descr;
};

inline void expectCtlInfo(CTLINFO *raw, const ExpectedCtlInfo &want) {
    std::unique_ptr<CTLINFO, decltype(&std::free)> info(raw, &std::free);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->wVersion, 100);
    EXPECT_EQ(info->wCtlTypes, 1);
    EXPECT_STREQ(info->szClass, want.className);
    EXPECT_STREQ(info->szTitle, want.title);
    EXPECT_EQ(info->Type[0].wWidth, want.width);
    EXPECT_EQ(info->Type[0].wHeight, want.height);
    EXPECT_EQ(info->Type[0].dwStyle, want.style);
    EXPECT_STREQ(info->Type[0].szDescr, want.descr);
}
