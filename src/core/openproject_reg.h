#pragma once
// Reading and writing the project register row under the cursor by field
// name, shared by the project opener and PROJINFO.INI. A field the register
// lacks reads as blank or 0 and is not written.

#include <string>

namespace vyn {

class TVynTable;

// SysProjTable, opened (shared, order 1) when it is closed.
TVynTable* ProjectRegister();
// Seeks the key in the register's code order; false when the register
// cannot be opened or the key is not there.
bool SeekProjectRegister(const std::string& key);

// Values of the row under the register's cursor. RegText is blank-padded to
// the field width.
std::string RegText(const std::string& field);
int RegInt(const std::string& field);
std::string RegMemo(const std::string& field);

// Writes into the current row (numeric fields take the number of a text).
void RegPutText(const std::string& field, const std::string& value);
void RegPutInt(const std::string& field, int value);
void RegPutMemo(const std::string& field, const std::string& value);
// Writes the edited row; false when the register is closed or the engine
// refused: the edit is then dropped and `fault` (when given) takes the file
// and the reason.
[[nodiscard]] bool RegPost(std::string* fault = nullptr);

} // namespace vyn
