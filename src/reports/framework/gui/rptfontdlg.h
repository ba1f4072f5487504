#pragma once
// The colour and font pickers of the report dialogs and the two dialogs that
// edit one stored report font value with a live sample: the report font
// dialog and the approval sheet's font dialog (which adds the alignment).

#include <QComboBox>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QGridLayout;
class QLabel;
class QPushButton;

namespace vyn {
class TNumberEdit;
}

namespace vyn::rpt {

// The sixteen named colours, a swatch and the name per item.
class TvqColorComboBox : public QComboBox {
public:
    explicit TvqColorComboBox(QWidget* parent = nullptr);
    uint32_t ColorValue() const { return colorValue_; }
    // Selects a colour of the list, sets it and raises OnChange; a colour
    // not in the list changes nothing.
    void SetColorValue(uint32_t colour);
    bool DisplayNames() const { return displayNames_; }
    void SetDisplayNames(bool on);
    std::function<void()> OnChange;

private:
    void Fill();
    uint32_t colorValue_ = 0;
    bool displayNames_ = true;
};

// The font faces: installed families plus the stored faces the report font
// table prints through a stand-in, sorted, each once.
class TvqFontComboBox : public QComboBox {
public:
    enum Device { Screen = 0, Printer = 1, Both = 2 };
    enum Option {
        AnsiOnly = 1,
        TrueTypeOnly = 2,
        FixedPitchOnly = 4,
        NoOemFonts = 8,
        OemOnly = 16,
        ScalableOnly = 32,
    };
    explicit TvqFontComboBox(QWidget* parent = nullptr);

    QString GetFontName() const;
    // Selects the face equal to `name` ignoring case (none when no face is)
    // and raises OnChange.
    void SetFontName(const QString& name);
    Device GetDevice() const { return device_; }
    void SetDevice(Device d);
    int Options() const { return options_; }
    void SetOptions(int options);
    bool TrueTypeOnlyOn() const { return options_ & TrueTypeOnly; }
    void SetTrueTypeOnly(bool on);
    // Rebuilds the list keeping the selected face.
    void Rebuild();
    std::function<void()> OnChange;

private:
    Device device_ = Screen;
    int options_ = 0;
    bool rebuilding_ = false;
};

// A face the report output can print: an installed family or a stored face
// of the report font table.
bool RptFacePrintable(const QString& face);

class TRptFontDlgBase : public QDialog {
public:
    // value: the caller's font value (CP949); changed is set true by "확  인".
    void ClassInit(std::string& value, bool& changed);
    // "확  인": stores the edited value into the caller's and closes.
    void c_btn_SaveClick();
    // The value being edited.
    const std::string& Value() const { return value_; }

    TvqFontComboBox* FontComboBox;
    TvqColorComboBox* ColorComboBox;
    TNumberEdit* c_Ned_FontSize;
    TNumberEdit* c_ned_FontWidth;
    QWidget* PaintBox1;
    QPushButton* c_btn_Save;
    QPushButton* c_btn_Cancel;

protected:
    TRptFontDlgBase(QWidget* parent, const QString& caption, const QString* labels);
    bool eventFilter(QObject* watched, QEvent* e) override;
    // A face chosen in the list: refused when it cannot be printed.
    void FaceChosen();
    // Selects the value's face without raising the list's change.
    void SelectStoredFace();
    void SetFont();
    virtual void ShowExtra() {}
    virtual void StoreExtra() {}
    QGridLayout* grid_;
    std::string value_;

private:
    std::string* target_ = nullptr;
    bool* changed_ = nullptr;
    friend class RptFontSampleBox;
};

// "Font선택".
class TFm_RptFontDlg : public TRptFontDlgBase {
public:
    explicit TFm_RptFontDlg(QWidget* parent = nullptr);
};

// "폰트 설정": with the alignment (part 6).
class TFm_GabJiFont : public TRptFontDlgBase {
public:
    explicit TFm_GabJiFont(QWidget* parent = nullptr);
    QComboBox* Order;

protected:
    void ShowExtra() override;
    void StoreExtra() override;
};

// Shows the report font dialog modally on `value`; true when it was changed.
bool EditRptFont(QWidget* parent, std::string& value);
// The same with the approval sheet's font dialog.
bool EditGabJiFont(QWidget* parent, std::string& value);

} // namespace vyn::rpt
