/*
 * Routes each conversion through a replaceable set of converters held in one static pointer. Until
 * a set is installed, callers reach a fallback object whose entries fail with a text naming the
 * entry.
 */
#include "projects/converters.h"

namespace vyn {

namespace {

ConverterAnswer Missing(const char* entry) {
    return {false, ConverterMissingText(entry)};
}

TConverters*& Installed() {
    static TConverters* installed = nullptr;
    return installed;
}

} // namespace

std::string ConverterMissingText(const std::string& entry) {
    return entry + ": 변환 모듈이 설치되어 있지 않습니다.";
}

ConverterAnswer TConverters::ST2VYN(const St2VynArgs&) {
    return Missing("ST2VYN");
}
ConverterAnswer TConverters::SGS2Vyn(const Sgs2VynArgs&) {
    return Missing("SGS2Vyn");
}
ConverterAnswer TConverters::DO2VYN(const Do2VynArgs&) {
    return Missing("DO2VYN");
}
ConverterAnswer TConverters::JOD2VYN(const Jod2VynArgs&) {
    return Missing("JOD2VYN");
}
ConverterAnswer TConverters::TEXT2VYN(const Text2VynArgs&) {
    return Missing("TEXT2VYN");
}
ConverterAnswer TConverters::VYN2JODTXT(Vyn2JodTxtArgs&) {
    return Missing("VYN2JODTXT");
}
ConverterAnswer TConverters::VYN2TEXT(Vyn2TextArgs&) {
    return Missing("VYN2TEXT");
}

TConverters* SetConverters(TConverters* converters) {
    TConverters* old = Installed();
    Installed() = converters;
    return old;
}

TConverters& CurrentConverters() {
    static TConverters none;
    // Null stands for the default set, so the reference is usable with nothing installed. The set
    // stays the installer's and must outlive its use here.
    return Installed() ? *Installed() : none;
}

} // namespace vyn
