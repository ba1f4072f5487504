#pragma once
// A project for report tests: its tables made in a fresh program folder and
// filled from case tables, the layout catalogue RPTUSE.DBF of the work
// folder, and a report table read back as rows of texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace vyntest {

using CaseRows = std::vector<std::vector<std::string>>;

// Appends one record per row: row[i] goes to fields[i] (numbers as text).
// The rows are written in one held run, as the program's bulk writes are.
inline void AddRows(vyn::TVynTable& table, const std::vector<std::string>& fields,
                    const CaseRows& rows) {
    vyn::TableHold hold({&table});
    ASSERT_TRUE(hold.Ok());
    vyn::xbase::Table& t = table.Data();
    for (const auto& row : rows) {
        ASSERT_EQ(t.Append(), vyn::xbase::Status::Ok);
        for (size_t i = 0; i < fields.size() && i < row.size(); ++i) {
            const int f = t.FieldIndex(fields[i]);
            ASSERT_GE(f, 0) << fields[i];
            const char type = t.Field(f).type;
            // Done: a case may give a value longer than its field (cut as the field takes it).
            if (type == 'N' || type == 'F')
                ASSERT_TRUE(
                    vyn::xbase::Done(t.PutDouble(f, row[i].empty() ? 0.0 : std::stod(row[i]))));
            else
                ASSERT_TRUE(vyn::xbase::Done(t.PutString(f, row[i])));
        }
        ASSERT_EQ(t.Commit(), vyn::xbase::Status::Ok);
    }
    ASSERT_TRUE(hold.Release());
}

// A project folder with every table open, and a work folder.
class RptProject {
public:
    RptProject() {
        dir_ = home_.path() / "DATA" / "P1";
        work_ = home_.path() / "WORK";
        std::filesystem::create_directories(dir_);
        std::filesystem::create_directories(work_);
        EXPECT_TRUE(vyn::CreateProjectTables(dir_.string(), vyn::FoxDriver));
        project.Code = "P1";
        project.SetProjPath(dir_.string());
        EXPECT_TRUE(project.Open(true));
    }
    ~RptProject() { project.Open(false); }
    RptProject(const RptProject&) = delete;
    RptProject& operator=(const RptProject&) = delete;

    vyn::TVynTable& Table(int index) { return project.Table(index); }
    std::string WorkDir() const { return work_.string(); }
    std::string ReportDir() const { return (dir_ / "Report").string(); }

    // RPTUSE.DBF of the work folder with one record per (code, memo).
    void WriteCatalogue(const std::vector<std::pair<std::string, std::string>>& layouts) {
        const std::vector<vyn::FieldDef> fields = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        const std::string path = (work_ / "RPTUSE.DBF").string();
        std::filesystem::remove(path);
        std::filesystem::remove((work_ / "RPTUSE.FPT").string());
        ASSERT_TRUE(vyn::TVynTable::CreateTableFile(path, vyn::FoxDriver, fields));
        vyn::TVynTable t;
        ASSERT_TRUE(t.OpenTable(WorkDir(), "RPTUSE.DBF", "CDX"));
        for (const auto& [code, memo] : layouts) {
            ASSERT_EQ(t.Data().Append(), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().PutString("F_CODE", code), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.Data().Commit(), vyn::xbase::Status::Ok);
        }
    }

    // The report table's rows, each the texts (trailing blanks cut) of `fields` (numbers
    // in their shortest form); empty when the table is missing.
    CaseRows ReadReport(const std::string& fileName, const std::vector<std::string>& fields) {
        CaseRows rows;
        vyn::TVynTable t;
        if (!t.OpenTable(ReportDir(), fileName + ".DBF", "CDX")) return rows;
        t.SetOrder(0);
        vyn::xbase::Table& d = t.Data();
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            std::vector<std::string> row;
            for (const std::string& name : fields) {
                const int f = d.FieldIndex(name);
                if (f < 0) {
                    row.push_back("?");
                } else if (d.Field(f).type == 'N' || d.Field(f).type == 'F') {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%g", d.GetDouble(f));
                    row.push_back(buf);
                } else {
                    row.push_back(vyn::TrimRight(d.GetString(f)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    bool ReportExists(const std::string& fileName) const {
        return std::filesystem::exists(dir_ / "Report" / (fileName + ".DBF"));
    }

    vyn::TProjInfo project;

private:
    TempHome home_;
    std::filesystem::path dir_, work_;
};

// One open project in slot 1 (code TEST01, an empty folder) over a
// temporary program folder; the slots are freed afterwards.
struct OneOpenProject {
    TempHome home;
    TempDir dir;
    vyn::TProjInfo* p = nullptr;
    OneOpenProject() {
        EXPECT_TRUE(vyn::CreateProjectSlots());
        vyn::OpenProjectCount = 1;
        p = vyn::ProjSlot(1);
        p->Code = "TEST01";
        p->Dir = dir.str();
    }
    ~OneOpenProject() { vyn::FreeProjectSlots(); }
    OneOpenProject(const OneOpenProject&) = delete;
    OneOpenProject& operator=(const OneOpenProject&) = delete;
};

} // namespace vyntest
