#pragma once
// Two fixture projects for the resource operations, with helpers to write
// and read rows by field name.

#include <map>
#include <string>

#include "core/codescheme.h"
#include "core/projservices.h"
#include "core/vyntable.h"
#include "panellayer/common_fixture.h"
#include "platform/cp949.h"

namespace vyntest {

class ResFixture : public CommonFixture {
protected:
    using Row = std::map<std::string, std::string>;

    void SetUp() override {
        CommonFixture::SetUp();
        p1_ = &AddProject("P1");
        p2_ = &AddProject("P2");
    }

    static vyn::KeyList Keys(std::initializer_list<const char*> codes) {
        vyn::KeyList k;
        for (const char* c : codes)
            k.items.push_back(vyn::FitBytes(c, 12));
        return k;
    }

    // Every field of the row as text (numbers trimmed), "" when the code is absent.
    static Row Read(vyn::TVynTable& t, const std::string& code) {
        Row r;
        if (!vyn::SeekExact(t, vyn::FitBytes(code, 12)) || t.Data().Deleted()) return r;
        const vyn::xbase::Table& d = t.Data();
        for (int i = 0; i < d.FieldCount(); ++i) {
            const auto& f = d.Field(i);
            if (f.type == 'M') continue;
            r[f.name] =
                f.type == 'N' ? std::to_string(d.GetDouble(i)) : vyn::TrimRight(d.GetString(i));
        }
        return r;
    }

    // A row of the table with every text field "<tag><field>" and every number `num`.
    static void AddFull(vyn::TVynTable& t, const std::string& code, const std::string& tag,
                        double num) {
        vyn::xbase::Table& d = t.Data();
        ASSERT_TRUE(vyn::xbase::Done(d.Append()));
        for (int i = 0; i < d.FieldCount(); ++i) {
            const auto& f = d.Field(i);
            if (f.type == 'N')
                ASSERT_EQ(d.PutDouble(i, num + i), vyn::xbase::Status::Ok);
            else if (f.type == 'C')
                ASSERT_TRUE(vyn::xbase::Done( // a narrow field takes the text cut
                    d.PutString(i,
                                std::string(f.name) == "F_CODE" ? code : tag + std::to_string(i))));
        }
        ASSERT_TRUE(vyn::xbase::Done(d.Commit()));
    }

    vyn::TProjInfo* p1_ = nullptr;
    vyn::TProjInfo* p2_ = nullptr;
};

} // namespace vyntest
