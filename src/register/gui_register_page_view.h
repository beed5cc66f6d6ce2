#pragma once

#include "register/register_page_reading.h"
#include "register/register_pager.h"

#include <QWidget>

// The drawing surface of the register viewer: the heading, the Start and End
// marks and the page's lines in print zones, system messages in red, key
// events in blue. It reads nothing from the file, only the page. Screen
// readers see the shown lines as a list (RegisterPageAccessible).
class RegisterPageView : public QWidget {
    Q_OBJECT
public:
    RegisterPageView(const RegisterPager &pager, QWidget *parent = nullptr);

    bool voting = false;
    // How many register lines fit, with the heading and the two marks.
    int linesThatFit() const;

    // Draws the page again after it moved and tells screen readers.
    void showPage();
    // Counts the moves, so that readers of the page know when to read again.
    int pageNumber() const { return pageNumber_; }
    // The lines shown under the heading, marks included, and where the one
    // at index is drawn.
    QList<PageLineReading> shownLines() const;
    QRect lineRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;

    const RegisterPager &pager_;
    int pageNumber_ = 0;
};
