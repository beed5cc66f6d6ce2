/*
 * Gives screen readers a list view of a RegisterPageView. The lines come from the view and are
 * cached per page number, and they are read again when the page number changes. Line items are
 * registered with QAccessible lazily, one per index, kept in items_ and deleted with the page's
 * interface. Each item holds only its index and asks the page for that line on every query. An
 * item past the current line count reports itself invalid and invisible instead of being removed.
 */
#include "register/gui_register_page_accessible.h"

#include "register/gui_register_page_view.h"
#include "texts/load_text.h"

namespace {

// One shown line. It holds only its place: the text is the page's line at
// that place now, so the item follows the page.
class RegisterLineAccessible : public QAccessibleInterface {
public:
    // Does not own the page; the page's interface deletes this item through its registered id.
    RegisterLineAccessible(RegisterPageAccessible *page, int index) : page_(page), index_(index) {}

    // Valid only while the page is valid and its current lines reach this index.
    bool isValid() const override { return page_->isValid() && page_->line(index_) != nullptr; }
    // A line is drawn, not a widget, so there is no QObject behind it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return page_->window(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return page_; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const PageLineReading *line = page_->line(index_);
        if (!line)
            return {};
        switch (t) {
        case QAccessible::Name:
            return line->text;
        case QAccessible::Description:
            return MeaningText(line->meaning);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return page_->lineRect(index_); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // Marked invisible when the page now shows fewer lines than this index.
        s.invisible = page_->line(index_) == nullptr;
        return s;
    }

private:
    RegisterPageAccessible *page_;
    int index_;
};

} // namespace

RegisterPageAccessible::RegisterPageAccessible(RegisterPageView *view) : QAccessibleWidget(view, QAccessible::List) {}

RegisterPageAccessible::~RegisterPageAccessible()
{
    // Every item ever created is deleted here, including those past the current line count.
    for (QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

RegisterPageView *RegisterPageAccessible::view() const
{
    return static_cast<RegisterPageView *>(widget());
}

const QList<PageLineReading> &RegisterPageAccessible::lines() const
{
    // The cache is keyed on the page number alone: moving from page 3 to page 4 reads the lines
    // again, and asking twice on page 4 reuses them.
    if (linesOfPage_ != view()->pageNumber()) {
        lines_ = view()->shownLines();
        linesOfPage_ = view()->pageNumber();
    }
    return lines_;
}

const PageLineReading *RegisterPageAccessible::line(int index) const
{
    const QList<PageLineReading> &all = lines();
    // A negative or too large index gives nullptr.
    return index >= 0 && index < all.size() ? &all[index] : nullptr;
}

QRect RegisterPageAccessible::lineRect(int index) const
{
    const QRect r = view()->lineRect(index);
    // The view gives the rectangle in its own coordinates; only the top-left corner is mapped to
    // the screen, and the size is kept.
    return QRect(view()->mapToGlobal(r.topLeft()), r.size());
}

int RegisterPageAccessible::childCount() const
{
    return int(lines().size());
}

QAccessibleInterface *RegisterPageAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Creates items up to the asked index: child(5) with none yet registers items 0 to 5, each
    // bound to its own index.
    while (items_.size() <= index) {
        auto *item = new RegisterLineAccessible(const_cast<RegisterPageAccessible *>(this), int(items_.size()));
        items_.append(QAccessible::registerAccessibleInterface(item));
    }
    return QAccessible::accessibleInterface(items_[index]);
}

int RegisterPageAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Bounded by both counts, so an item past the current lines is not found and gives -1.
    for (int i = 0; i < childCount() && i < items_.size(); ++i)
        if (QAccessible::accessibleInterface(items_[i]) == child)
            return i;
    return -1;
}

QAccessibleInterface *RegisterPageAccessible::childAt(int x, int y) const
{
    // x and y are screen coordinates, compared against lineRect's screen rectangles; the first
    // line containing the point wins.
    for (int i = 0; i < childCount(); ++i)
        if (lineRect(i).contains(x, y))
            return child(i);
    return nullptr;
}

QString RegisterPageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return LoadText(4535);
    return QAccessibleWidget::text(t);
}

QAccessible::State RegisterPageAccessible::state() const
{
    // The surface is disabled only so that the scroll bar keeps the keys;
    // it is there to be read.
    QAccessible::State s = QAccessibleWidget::state();
    s.disabled = false;
    s.readOnly = true;
    return s;
}

QAccessibleInterface *RegisterPageAccessibleFactory(const QString &className, QObject *object)
{
    // Only the exact class name matches, so a subclass of RegisterPageView gets no interface here.
    if (className != QLatin1String(RegisterPageView::staticMetaObject.className()))
        return nullptr;
    auto *view = qobject_cast<RegisterPageView *>(object);
    return view ? new RegisterPageAccessible(view) : nullptr;
}
