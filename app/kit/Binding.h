#pragma once
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tsn {

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

// Calls a function when the signal it is connected to fires, whatever that signal's
// arguments. Owned by the observing object, so the link ends with it.
class BindingRelay : public QObject {
    Q_OBJECT
public:
    BindingRelay(std::function<void()> onChange, QObject *parent) : QObject(parent), m_onChange(std::move(onChange)) {}

public Q_SLOTS:
    void fire() { m_onChange(); }

private:
    std::function<void()> m_onChange;
};

// Announces changes of a binding's own value.
class BindingNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

// A read-write link to a value that someone else owns: a model's property, a setting, a
// flag of the calling screen. Widgets that edit a value (toggle, slider, accordion) read
// it through the binding, write the user's changes through it and follow the changes
// that others make to it. A binding is a small value; copies link to the same value.
// GUI thread only.
template <typename T>
class Binding {
public:
    // Connects `onChange` (run in `context`'s thread, while `context` lives) to the
    // value's change announcements.
    using Observer = std::function<QMetaObject::Connection(QObject *context, std::function<void()> onChange)>;

    // A value of the binding's own, shared by its copies; it announces every change.
    Binding() : Binding(local(T{})) {}

    Binding(std::function<T()> get, std::function<void(const T &)> set, Observer observe = {})
        : m_get(std::move(get)), m_set(std::move(set)), m_observe(std::move(observe))
    {
    }

    static Binding local(T initial)
    {
        struct State {
            T value;
            BindingNotifier notifier;
        };
        auto state = std::make_shared<State>();
        state->value = std::move(initial);
        return Binding(
            [state] { return state->value; },
            [state](const T &value) {
                if (state->value == value)
                    return;
                state->value = value;
                Q_EMIT state->notifier.changed();
            },
            [state](QObject *context, std::function<void()> onChange) {
                return QObject::connect(&state->notifier, &BindingNotifier::changed, context, std::move(onChange));
            });
    }

    // A model's getter, setter and change signal, for instance
    //   Binding<bool>::of(store, &SettingsStore::preloadStatus, &SettingsStore::setPreloadStatus,
    //                     &SettingsStore::preloadStatusChanged)
    // Once the model is gone, the binding reads T() and drops writes.
    template <typename Model, typename Getter, typename Setter, typename Signal>
    static Binding of(Model *model, Getter getter, Setter setter, Signal changed)
    {
        const QPointer<Model> guarded(model);
        return Binding(
            [guarded, getter] { return guarded ? T(std::invoke(getter, guarded.data())) : T(); },
            [guarded, setter](const T &value) {
                if (guarded)
                    std::invoke(setter, guarded.data(), value);
            },
            [guarded, changed](QObject *context, std::function<void()> onChange) {
                if (!guarded)
                    return QMetaObject::Connection();
                return QObject::connect(guarded.data(), changed, context, [onChange = std::move(onChange)] { onChange(); });
            });
    }

    // The Q_PROPERTY `name` of `object`, followed through its NOTIFY signal. The property
    // must exist and be writable.
    static Binding property(QObject *object, const char *name)
    {
        const int index = object->metaObject()->indexOfProperty(name);
        Q_ASSERT_X(index >= 0, "Binding::property", name);
        const QMetaProperty property = object->metaObject()->property(index);
        Q_ASSERT_X(property.isWritable(), "Binding::property", name);
        const QPointer<QObject> guarded(object);
        return Binding(
            [guarded, property] { return guarded ? property.read(guarded.data()).template value<T>() : T(); },
            [guarded, property](const T &value) {
                if (guarded)
                    property.write(guarded.data(), QVariant::fromValue(value));
            },
            [guarded, property](QObject *context, std::function<void()> onChange) {
                if (!guarded || !property.hasNotifySignal())
                    return QMetaObject::Connection();
                auto *relay = new BindingRelay(std::move(onChange), context);
                const QMetaObject *meta = relay->metaObject();
                return QObject::connect(guarded.data(), property.notifySignal(), relay,
                                        meta->method(meta->indexOfSlot("fire()")));
            });
    }

    T value() const { return m_get(); }
    void setValue(const T &value) const { m_set(value); }

    // Nothing is connected when the value announces no changes.
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) const
    {
        return m_observe ? m_observe(context, std::move(onChange)) : QMetaObject::Connection();
    }

    // For a binding to an optional value: a flag that is true exactly while the optional
    // holds `candidate`. Writing true stores `candidate`; writing false clears the
    // optional, but only while it holds `candidate` (another value stays).
    template <typename U = T>
        requires detail::IsOptional<U>::value
    Binding<bool> isSelected(const typename U::value_type &candidate) const
    {
        const Binding selection = *this;
        return Binding<bool>(
            [selection, candidate] {
                const T current = selection.value();
                return current.has_value() && *current == candidate;
            },
            [selection, candidate](const bool &on) {
                if (on) {
                    selection.setValue(candidate);
                    return;
                }
                const T current = selection.value();
                if (current.has_value() && *current == candidate)
                    selection.setValue(std::nullopt);
            },
            [selection](QObject *context, std::function<void()> onChange) {
                return selection.observe(context, std::move(onChange));
            });
    }

private:
    std::function<T()> m_get;
    std::function<void(const T &)> m_set;
    Observer m_observe;
};

} // namespace tsn
