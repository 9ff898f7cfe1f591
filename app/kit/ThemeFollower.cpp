#include "app/kit/ThemeFollower.h"

#include "app/kit/SettingsTheme.h"

#include <QEvent>
#include <QWidget>

namespace tsn {

namespace {
class EnvironmentFilter : public QObject {
public:
    EnvironmentFilter(QWidget *widget, std::function<void()> apply)
        : QObject(widget), m_widget(widget), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A theme installed above announces itself, but a move of some ancestor to a new
        // parent does not reach this widget. It is polished before its window is first
        // laid out and shown, and shown anew after such a move, though.
        const QEvent::Type type = event->type();
        if (watched == m_widget
            && (type == EnvChangeEvent::type() || type == QEvent::ParentChange || type == QEvent::Polish
                || type == QEvent::Show))
            m_apply();
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_apply;
};
} // namespace

void followEnvironment(QWidget *widget, std::function<void()> apply)
{
    apply();
    new EnvironmentFilter(widget, std::move(apply));
}

void followTheme(QWidget *widget, std::function<void(const SettingsTheme &)> apply)
{
    followEnvironment(widget, [widget, apply = std::move(apply)] { apply(Env<SettingsTheme>::of(widget)); });
}

} // namespace tsn
