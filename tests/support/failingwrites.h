#pragma once
// Writes of one table that fail on purpose: the k-th write from now (counted
// as the table starts each record write, appends included) is refused as an
// index lock that cannot be had, the others go through. Restores the table's
// own index side when it ends.

#include <set>

#include <utility>

#include "xbase/indexhook.h"
#include "xbase/table.h"

namespace vyntest {

class FailingWrites final : public vyn::xbase::IndexHook {
public:
    FailingWrites(vyn::xbase::Table& t, std::set<int> failing)
        : t_(t), inner_(t.Hook()), failing_(std::move(failing)) {
        t_.SetIndexHook(this);
    }
    // A table reopened meanwhile has its own index side already.
    ~FailingWrites() override {
        if (t_.Hook() == this) t_.SetIndexHook(inner_);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    bool BeginChange(vyn::xbase::Table& t) override {
        refused_ = failing_.count(++n_) > 0;
        if (refused_) return false;
        return !inner_ || inner_->BeginChange(t);
    }
    bool EndChange(vyn::xbase::Table& t) override { return !inner_ || inner_->EndChange(t); }
    bool BeforeWrite(vyn::xbase::Table& t, uint32_t r, const char* old, const char* rec) override {
        return !inner_ || inner_->BeforeWrite(t, r, old, rec);
    }
    bool AfterWrite(vyn::xbase::Table& t, uint32_t r, const char* rec, bool appended) override {
        return !inner_ || inner_->AfterWrite(t, r, rec, appended);
    }
    bool AfterPack(vyn::xbase::Table& t) override { return !inner_ || inner_->AfterPack(t); }
    bool AfterZap(vyn::xbase::Table& t) override { return !inner_ || inner_->AfterZap(t); }
    // The writes counted so far.
    int Writes() const { return n_; }
    vyn::xbase::Status Refusal() const override {
        return refused_ || !inner_ ? vyn::xbase::Status::LockFailed : inner_->Refusal();
    }

private:
    vyn::xbase::Table& t_;
    vyn::xbase::IndexHook* inner_;
    std::set<int> failing_;
    int n_ = 0;
    bool refused_ = false;
};

} // namespace vyntest
