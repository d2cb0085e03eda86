#pragma once

#include <QFrame>
#include <QLineEdit>

#include <array>
#include <cstdint>

class QLabel;

// One byte field of an address edit: a short line edit, centred, starting at
// "0", that reports its own clicks like a button does.
class TIPByteEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TIPByteEdit(QWidget* parent = nullptr);

    // Wide enough for "000" in the field's font.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // A left press and release on the field; a double click reports one
    // Click for its first press and one DblClick.
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool FPressed = false;
};

// An IPv4 address edit: four byte fields separated by dots on a borderless
// panel. Typing is limited to digits; "." or a blank moves on to the next
// field, and a field that is left shows its value from 0 to 255. The address
// reads and writes as dotted text and as a 32-bit number in host or network
// byte order. The signals come from the control itself, whichever part
// caused them.
class TIPEdit : public QFrame {
    Q_OBJECT
public:
    explicit TIPEdit(QWidget* parent = nullptr);

    // The fields' texts joined with ".", as they stand.
    QString Text() const;
    // Sets the fields from dotted text, part by part: each part is read as far
    // as it is a number and shown modulo 256 with its sign. Fields beyond the
    // parts present keep their text.
    void SetText(const QString& text);
    // b0 * 2^24 + b1 * 2^16 + b2 * 2^8 + b3, b0 being the first field.
    std::uint32_t HValue() const;
    void SetHValue(std::uint32_t value);
    // The same bytes the other way round: the first field is byte 0 in memory.
    std::uint32_t NValue() const;
    void SetNValue(std::uint32_t value);
    bool Enabled() const { return FEnabled; }
    // Enables or disables the panel, the fields and the dots.
    void SetEnabled(bool enabled);
    // What a screen reader calls the address; its fields are announced as
    // "<caption>, part 1 of 4" and so on.
    void SetAccessibleCaption(const QString& caption);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    std::array<TIPByteEdit*, 4> ByteEdits{};
    // Dot i stands right of field i; the fourth is empty and hidden.
    std::array<QLabel*, 4> DotLabels{};

signals:
    // A field's text changed: by typing, by the clamp when it is left, or by
    // a write of Text, HValue or NValue (once for each field that changes).
    void Change();
    // On a field (unless swallowed, see SkipNextClick), a dot or the panel.
    void Click();
    void DblClick();
    // The focus came into the control from outside, or left it; moving
    // between the fields reports neither.
    void Enter();
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int FieldIndex(const QObject* object) const;
    bool ByteKeyPress(int index, const QKeyEvent* event);
    void ByteFocusIn(int index);
    void ByteExit(int index);
    void ByteClick();
    void SetFieldText(int index, const QString& text);
    int FieldValue(int index) const;
    void LayoutFields();
    void SizeChanged();

    bool FEnabled = true;
    // Set when "." or a blank moved the focus on; the next click on a field
    // is then swallowed.
    bool SkipNextClick = false;
    bool FFocusInside = false;
    bool FPanelPressed = false;
};
