/*
 * Gives the engine its one Settings object and a fixed message for each Status; the two functions
 * share no state.
 */
#include "xbase/settings.h"
#include "xbase/status.h"

namespace vyn::xbase {

// Made on the first call, once even if threads race to it. The fields are plain, so they must not
// be changed while another thread reads them.
Settings& EngineSettings() {
    static Settings settings;
    return settings;
}

// Answers string literals: callers may keep the pointer and must not free it. With no default
// case, compilers can warn of a Status without text.
const char* StatusText(Status s) {
    switch (s) {
    case Status::Ok:
        return "";
    case Status::Truncated:
        return "글자가 필드 폭에서 잘렸습니다.";
    case Status::Overflow:
        return "숫자가 필드 폭을 넘습니다.";
    case Status::NotFound:
        return "화일이 없습니다.";
    case Status::InUse:
        return "다른 사용자가 사용하고 있습니다.";
    case Status::LockFailed:
        return "다른 사용자가 잠그고 있습니다.";
    case Status::ReadOnly:
        return "읽기 전용으로 열린 테이블입니다.";
    case Status::IoError:
        return "화일을 읽거나 쓸 수 없습니다.";
    case Status::Corrupt:
        return "테이블 화일이 손상되었습니다.";
    case Status::DamagedMemo:
        return "메모가 손상되었습니다.";
    case Status::NoSuchField:
        return "그런 필드가 없습니다.";
    case Status::WrongType:
        return "필드의 형식에 맞지 않는 값입니다.";
    case Status::NoRecord:
        return "레코드가 없습니다.";
    case Status::BadArgument:
        return "잘못된 값입니다.";
    case Status::NotOpen:
        return "테이블이 열려 있지 않습니다.";
    case Status::SyntaxError:
        return "식의 문법이 틀렸습니다.";
    case Status::UnknownName:
        return "식에 모르는 이름이 있습니다.";
    case Status::TypeMismatch:
        return "식의 형식이 맞지 않습니다.";
    case Status::ForeignJournal:
        return "테이블과 같은 이름의 복구 기록 화일(.RJ$)이 이 테이블의 것이 아니어서 "
               "열지 않았습니다. 테이블은 그대로입니다. 그 화일을 다른 곳으로 옮긴 뒤에 "
               "다시 여십시오.";
    case Status::InRun:
        return "한꺼번에 저장하거나 되돌리는 작업 중에는 할 수 없습니다.";
    }
    // Reached only by a value outside the enumerators; it reads like Ok.
    return "";
}

} // namespace vyn::xbase
