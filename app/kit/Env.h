#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace tsn {

// Values that a screen installs for the widgets below it (the settings theme, display
// flags). A type takes part by specialising EnvKey:
//
//   template <> struct EnvKey<SettingsTheme> {
//       static constexpr const char *property = "tsn.env.settingsTheme";
//       static SettingsTheme defaultValue() { return SettingsTheme::defaultTheme(); }
//   };
template <typename T>
struct EnvKey;

// Sent to a widget and every widget below it when a value above them was installed,
// changed or removed. Widgets that keep fonts or sizes derived from such a value
// rebuild them on this event; painting reads the value anew anyway. A widget moved to
// another parent gets QEvent::ParentChange instead.
class EnvChangeEvent : public QEvent {
public:
    EnvChangeEvent() : QEvent(type()) {}
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
};

// GUI thread only.
template <typename T>
class Env {
public:
    // The value in effect for `widget`: its own, else the nearest parent's, else the default.
    static T of(const QWidget *widget)
    {
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            const QVariant value = w->property(EnvKey<T>::property);
            if (value.isValid())
                return value.template value<T>();
        }
        return EnvKey<T>::defaultValue();
    }

    // Installs `value` for `widget` and everything inside it, and tells them.
    static void install(QWidget *widget, T value)
    {
        widget->setProperty(EnvKey<T>::property, QVariant::fromValue(std::move(value)));
        notify(widget);
    }

    static void remove(QWidget *widget)
    {
        widget->setProperty(EnvKey<T>::property, QVariant());
        notify(widget);
    }

private:
    static void notify(QWidget *widget)
    {
        EnvChangeEvent event;
        QCoreApplication::sendEvent(widget, &event);
        widget->update();
        const auto children = widget->findChildren<QWidget *>();
        for (QWidget *child : children) {
            QCoreApplication::sendEvent(child, &event);
            child->update();
        }
    }
};

} // namespace tsn
