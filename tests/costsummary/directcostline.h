#pragma once
// What the bill's calculation leaves on the direct-cost line of an applied
// cost summary: the item's own amounts.

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/autojib.h"

namespace vyntest {

inline void SetDirectCostLine(vyn::TProjInfo& p, double ma, double la, double eq) {
    vyn::TVynTable& b = p.Table(vyn::TblNCode1);
    b.SetOrder(0);
    for (b.GoTop(); !b.Eof(); b.Skip(1))
        if (vyn::Trim(b.Data().GetString("F_DES")) == vyn::DirectCostName) {
            ASSERT_EQ(b.Data().PutDouble("F_MA", ma), vyn::xbase::Status::Ok);
            ASSERT_EQ(b.Data().PutDouble("F_LA", la), vyn::xbase::Status::Ok);
            ASSERT_EQ(b.Data().PutDouble("F_EQ", eq), vyn::xbase::Status::Ok);
            ASSERT_EQ(b.Data().Commit(), vyn::xbase::Status::Ok);
        }
}

} // namespace vyntest
