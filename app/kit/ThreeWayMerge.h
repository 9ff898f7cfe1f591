#pragma once
#include <QList>
#include <optional>
#include <type_traits>

namespace tsn {

// The rule by which a screen that edits a project file takes in what other writers (the
// tool, the agents, the user's editor) changed in it, one place (a field, a lane, one
// image's headline …) at a time. Each place has three versions: `base`, what the screen
// last read or wrote; `mine`, what the user has made of it; `disk`, the file as it is now.
//
// Saving (Mode::Save) gives the value to write: where the user changed nothing, the
// file's; where only the user changed it, the user's; where both changed it differently,
// a conflict, recorded with its place, resolved as `prefer` says (Mine while the question
// is still to be asked). What the user did not touch is thus never written back.
//
// Following the disk (Mode::Follow) gives the value to show and the new base: where the
// user has no edit the file's, for both; where the user has one, the user's value on the
// old base, so that the next save still sees both changes (a conflict is recorded to mark
// the place). A place the user is typing in (its value differs from `typing`, the value it
// had when the field took the focus) counts as edited although each keystroke was saved:
// its base becomes the value from before the typing, so the next save asks.
//
// `Place` names a place for the question and the marks. Plain value; any thread.
template <typename Place>
class ThreeWayMerge {
public:
    enum class Mode { Save, Follow };
    enum class Prefer { Mine, Outside };

    template <typename T>
    struct Outcome {
        T value; // to write (Save) or to show (Follow)
        T base;  // Follow: the new base; Save: the same as value
    };

    explicit ThreeWayMerge(Mode mode, Prefer prefer = Prefer::Mine) : m_mode(mode), m_prefer(prefer) {}

    Mode mode() const { return m_mode; }
    Prefer prefer() const { return m_prefer; }
    // Conflicts in the order they were met; a place met twice is listed once.
    const QList<Place> &conflicts() const { return m_conflicts; }

    template <typename T>
    Outcome<T> leaf(const T &base, const T &mine, const T &disk, const std::type_identity_t<T> *typing,
                    const Place &place)
    {
        if (m_mode == Mode::Save) {
            if (mine == base)
                return {disk, disk};
            if (disk == base || disk == mine)
                return {mine, mine};
            conflict(place);
            return m_prefer == Prefer::Outside ? Outcome<T>{disk, disk} : Outcome<T>{mine, mine};
        }
        if (mine != base) {
            if (disk != base && disk != mine)
                conflict(place);
            return {mine, base};
        }
        if (typing && mine != *typing && disk != base && disk != mine) {
            conflict(place);
            return {mine, *typing};
        }
        return {disk, disk};
    }

    // One item of a list or map that may be missing on any side (added or removed). An
    // item present on all three sides is merged field by field through `inner`, a
    // function (base, mine, disk, typing or null) → Outcome<T>. Otherwise it is one place:
    // removed on one side and changed on the other is a conflict, as is an item that both
    // added with different content.
    template <typename T, typename Inner>
    Outcome<std::optional<T>> item(const std::optional<T> &base, const std::optional<T> &mine,
                                   const std::optional<T> &disk, const std::optional<T> *typing, const Place &place,
                                   Inner inner)
    {
        using Item = std::optional<T>;
        if (base && mine && disk) {
            const Item *typed = typing && *typing ? typing : nullptr;
            const T *typedValue = typed ? &**typed : nullptr;
            Outcome<T> merged = inner(*base, *mine, *disk, typedValue);
            return {Item(std::move(merged.value)), Item(std::move(merged.base))};
        }
        // Whole-item presence and content, as one place.
        return leaf<Item>(base, mine, disk, typing, place);
    }

    // Whether every conflict is among the places the user has answered for.
    static bool covers(const QList<Place> &answered, const QList<Place> &conflicts)
    {
        for (const Place &place : conflicts) {
            if (!answered.contains(place))
                return false;
        }
        return true;
    }

    void conflict(const Place &place)
    {
        if (!m_conflicts.contains(place))
            m_conflicts.append(place);
    }

private:
    Mode m_mode;
    Prefer m_prefer;
    QList<Place> m_conflicts;
};

} // namespace tsn
