#pragma once

#include "register/register_pager.h"

#include <QWidget>

// The drawing surface of the register viewer: the heading, the Start and End
// marks and the page's lines in print zones, system messages in red, key
// events in blue. It reads nothing from the file, only the page.
class RegisterPageView : public QWidget {
    Q_OBJECT
public:
    RegisterPageView(const RegisterPager &pager, QWidget *parent = nullptr);

    bool voting = false;
    // How many register lines fit, with the heading and the two marks.
    int linesThatFit() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const RegisterPager &pager_;
};
