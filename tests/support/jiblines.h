#pragma once
// A line of a cost-summary sheet as stored, field by field.

#include <map>
#include <string>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"

namespace vyntest {

using JibLine = std::map<std::string, std::string>;

// Every field of line `seq` of item `code` but its Seq, right-trimmed;
// empty when there is no such line.
inline JibLine StoredJibLine(vyn::TProjInfo& p, const std::string& code, int seq) {
    vyn::TVynTable& d = p.Table(vyn::TblJCode1);
    JibLine out;
    if (!vyn::SeekExact(d, vyn::DetailKey(code, seq))) return out;
    for (int i = 0; i < d.Data().FieldCount(); ++i) {
        const std::string& name = d.Data().Field(i).name;
        if (name != "F_SEQ") out[name] = vyn::TrimRight(d.Data().GetString(i));
    }
    return out;
}

} // namespace vyntest
