/*
 * Turns list rows that the user picks in a sub window or drops on the memo into reference text for
 * a detail line. Both routes pass their keys through the same code and SEQ check, then produce
 * either a list of SEQ numbers or a range, with a question for the range. An empty result means
 * there is nothing to insert. The window port is one process-wide pointer that is swapped, not
 * owned.
 */
#include <algorithm>

#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "quantity/sanmemo.h"

namespace vyn {

namespace {

MemoSubWinPort*& Port() {
    // Handing out a reference to the static lets SetMemoSubWinPort assign through the same
    // function that CurrentMemoSubWinPort reads.
    static MemoSubWinPort* port = nullptr;
    return port;
}

constexpr const char* kSameCode = "SEQ 번호의 선택은 현재 작업중인 코드와 동일해야합니다";
constexpr const char* kSeqBelow = "SEQ 번호의 선택은 현재 작업중인 코드와 동일하거나 크면 안됩니다";

// Code and Seq of a detail-line key after `skip` leading characters.
void SplitKey(const std::string& key, size_t skip, std::string& code, int& seq) {
    // The size tests keep substr from throwing on a short key: it then yields an empty code and
    // Seq 0. With skip 2, characters 2 to 13 are the code and the rest, such as "    7", becomes
    // 7.
    code = key.size() > skip ? key.substr(skip, 12) : std::string();
    const std::string s = key.size() > skip + 12 ? key.substr(skip + 12) : std::string();
    seq = std::atoi(Trim(s).c_str());
}

// Checks the keys against the loaded line (code, every Seq below its own);
// fills the Seq texts. False with the message shown.
bool CheckSeqKeys(SanMemoRow& row, const std::vector<std::string>& keys, size_t skip,
                  std::vector<std::string>& seqs) {
    const int own = LoadedSeq(row);
    std::string code;
    int seq = 0;
    // Needs at least one key, so both callers return earlier on an empty list.
    SplitKey(keys.front(), skip, code, seq);
    if (TrimRight(code) != TrimRight(row.code)) {
        ShowMessage(MsgKind::Error, kSameCode);
        return false;
    }
    for (const std::string& k : keys) {
        SplitKey(k, skip, code, seq);
        // With the loaded line at 8, key 7 passes while 8 and 9 are refused. On refusal seqs may
        // already hold the earlier numbers, so callers drop it.
        if (seq >= own) {
            ShowMessage(MsgKind::Error, kSeqBelow);
            return false;
        }
        seqs.push_back(std::to_string(seq));
    }
    return true;
}

} // namespace

MemoSubWinPort* SetMemoSubWinPort(MemoSubWinPort* port) {
    MemoSubWinPort* old = Port();
    Port() = port;
    return old;
}

MemoSubWinPort* CurrentMemoSubWinPort() {
    return Port();
}

int SanCallerMode(int codeClass) {
    return codeClass == 7 ? 52 : 2;
}

std::string PickedReference(SanMemoRow& row, const SubWinPick& pick,
                            const std::function<bool(const std::string&)>& ask) {
    if (!pick.picked) return {};
    if (pick.selectedKeys.empty()) return PickedCodeText(pick.text);
    if (!row.DetailLine()) return {};
    std::vector<std::string> seqs;
    if (!CheckSeqKeys(row, pick.selectedKeys, 2, seqs)) return {};
    bool contiguous = false;
    if (pick.selectedKeys.size() > 5 && row.project != nullptr) {
        // Contiguous: stepping from the first key reaches the last after as
        // many records as there are keys.
        TVynTable& detail = row.project->Table(row.nFile1);
        // The walk moves the project's shared detail table; this record number brings it back
        // afterwards.
        const uint32_t at = detail.RecNo();
        const std::string first = pick.selectedKeys.front().substr(2);
        if (detail.Engine().Seek(first, false)) {
            // Six keys 3 to 8 take five skips and end on 8 with n = 6, so they are contiguous. For
            // 3, 4, 5, 6, 7, 9 the walk stops on 8 instead of the last key, and the numbers are
            // listed singly.
            size_t n = 1;
            const std::string lastKey = pick.selectedKeys.back().substr(2);
            while (n < pick.selectedKeys.size() && detail.Skip(1) && !detail.Eof()) {
                ++n;
                const std::string k = detail.Data().GetString("F_CODE") +
                                      PadLeft(Trim(detail.Data().GetString("F_SEQ")), 5);
                if (k == lastKey) break;
            }
            const std::string here = detail.Data().GetString("F_CODE") +
                                     PadLeft(Trim(detail.Data().GetString("F_SEQ")), 5);
            contiguous = n == pick.selectedKeys.size() && here == lastKey;
        }
        detail.Go(at);
    }
    if (contiguous) {
        const bool yes = ask(seqs.front() + " 번부터 " + seqs.back() +
                             " 번까지중 금액제외(*)를 포함하시겠습니까?");
        return SeqRangeLines(seqs.front(), seqs.back(), yes);
    }
    return SeqListLines(seqs);
}

std::string DroppedReference(SanMemoRow& row, TProjInfo* source,
                             const std::vector<std::string>& keys, const std::string& tableName,
                             const std::function<bool(const std::string&)>& ask, bool& refused) {
    // Tells a refusal apart from an empty result: no keys gives empty text with refused still
    // false.
    refused = false;
    if (tableName != "FILE1") return CodeMarkers(tableName, keys);
    if (!row.DetailLine()) {
        ShowMessage(MsgKind::Error, "목록에 SEQ 번호를 선택하여 작업할 수 없습니다");
        refused = true;
        return {};
    }
    if (source != row.project) {
        ShowMessage(MsgKind::Error, std::string(kSameCode) + ".");
        refused = true;
        return {};
    }
    if (keys.empty()) return {};
    std::vector<std::string> seqs;
    if (!CheckSeqKeys(row, keys, 0, seqs)) {
        refused = true;
        return {};
    }
    // Same threshold as for picked keys: five are listed singly, six lead to the range question.
    if (keys.size() < 6) return SeqListLines(seqs);
    const bool yes =
        ask(seqs.front() + " 번부터 " + seqs.back() + " 번까지중 별표를 포함하시겠습니까?");
    return SeqRangeLines(seqs.front(), seqs.back(), yes);
}

} // namespace vyn
