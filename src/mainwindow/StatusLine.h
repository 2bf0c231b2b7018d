#pragma once
#include <QLabel>

// A panel of the main window's status bar whose text is always shown whole:
// where the panel is too narrow for it on one line, the text goes on over
// more lines and the status bar grows to hold them (a refusal or waiting
// text names the run and what waits; cut short it tells nothing).
class StatusLine : public QLabel {
public:
    // What the panel asks of the bar's width: no more than its minimum (the
    // program status, which takes the width the others leave), or its text
    // on one line (the short states: relay, link).
    enum class Width { Minimum, OneLine };
    explicit StatusLine(Width width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height follows the width the panel has (see sizeHint), not one
    // the layout might try.
    bool hasHeightForWidth() const override { return false; }
    // The height the present text takes at a width of the panel.
    int heightForText(int width) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    Width m_width;
    int m_height = -1;  // the height last asked of the layout
    void askAgainIfTaller();
};
