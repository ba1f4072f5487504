#pragma once
// A project with price tables and the delivered price-list layouts in its
// work folder's catalogue, for the price-list tests.

#include <string>
#include <vector>

#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/pricelayouts.h"
#include "support/rptproject.h"

namespace vyntest {

// "L0001" .. : code, facility code, description, size, unit, price.
inline CaseRows NumberedRows(const std::string& prefix, int count, const std::string& des) {
    CaseRows rows;
    for (int i = 1; i <= count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%04d", prefix.c_str(), i);
        rows.push_back({code, "", des + std::to_string(i), "규격" + std::to_string(i), "EA",
                        std::to_string(1000 * i)});
    }
    return rows;
}

// The delivered layout of `code` with some keys replaced.
inline std::string PriceMemo(const std::string& code,
                             const std::vector<std::pair<std::string, std::string>>& keys = {}) {
    std::string memo = vyn::rpt::PriceListLayout(code);
    for (const auto& [key, value] : keys)
        vyn::rpt::SetRptInfoValue(memo, key, value);
    return memo;
}

// A progress window whose user cancels (and confirms) at step `at`.
struct CancelAtStep : vyn::rpt::RptProgressBackend {
    struct View : vyn::rpt::RptProgressView {
        CancelAtStep* owner = nullptr;
        void SetCaption(const std::string&) override {}
        void SetGauge(int) override {}
        void SetPage(int) override {
            if (++owner->steps == owner->at) {
                owner->msgs.QueueAnswer(vyn::MsgButton::Yes);
                vyn::rpt::RptProgressCancelClicked();
            }
        }
        void SetVisible(bool) override {}
        void Close() override {}
    };
    CancelAtStep(int atStep, vyn::ScriptedMessages& m) : at(atStep), msgs(m) {}
    std::unique_ptr<vyn::rpt::RptProgressView> Create() override {
        auto v = std::make_unique<View>();
        v->owner = this;
        return v;
    }
    int at;
    int steps = 0;
    vyn::ScriptedMessages& msgs;
};

} // namespace vyntest
