#pragma once
// The toolkit's own texts (file dialogs, standard buttons, context menus of
// edits) in Korean.

namespace vyn {

// Loads Qt's Korean translation (package qt6-translations-l10n) into the
// running application for the rest of the run, whatever the locale, and
// makes Korean the default locale (the file choosers' type names); false
// when it is not installed (the texts then stay English).
bool InstallQtKoreanTranslation();

} // namespace vyn
