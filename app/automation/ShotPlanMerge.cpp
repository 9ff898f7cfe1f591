/*
 * Merges three versions of a shot plan (base, mine, disk) field by field into one plan and the
 * base for the next merge. run() sends the fields one after another through apply(), which hands
 * keyed lists to mergeList and values merged as a whole to the Merger's leaf(); flags() does the
 * like for the flag map. mergeList settles the items by key first and their order second, and a
 * shot's steps pass through it again inside the shot. One Merger serves the whole run and gathers
 * the conflicts, so they are read after the last field.
 */
#include "app/automation/ShotPlanMerge.h"

#include <QHash>
#include <QSet>

namespace tsn {

namespace {

using Merger = ShotPlanMerger;
// Pairs the merged `value` with the `base` to compare against next time; the two can differ, so
// both are carried through each level.
template <typename T>
using Outcome = Merger::Outcome<T>;

QString placeName(const QString &kind, const QString &name) { return QStringLiteral("%1 „%2“").arg(kind, name); }

// The keys of a list's items: the item's id, and which of the items with that id it is.
template <typename T, typename KeyFn>
QStringList keysOf(const QList<T> &list, KeyFn key)
{
    // The counter starts at 0 and goes up per id, so ids A, B, A give A#0, B#0, A#1. The keys of
    // one list are therefore unique, which the index and the sets below rely on; equal ids pair up
    // across versions by their rank, not by their content.
    QStringList keys;
    QHash<QString, int> seen;
    for (const T &item : list) {
        const QString id = key(item);
        keys.append(id + QLatin1Char('#') + QString::number(seen[id]++));
    }
    return keys;
}

QStringList keysWithin(const QStringList &keys, const QSet<QString> &to)
{
    // Keeps the order of `keys`, so two filtered lists can be compared with != to see whether
    // their shared items stand in another order.
    QStringList kept;
    for (const QString &key : keys) {
        if (to.contains(key))
            kept.append(key);
    }
    return kept;
}

// `wanted` in the order of `primary`; each of the others after its neighbour in the first
// of `others` that holds it (before its next neighbour when it has none before it).
QStringList arrange(const QSet<QString> &wanted, const QStringList &primary, const QList<QStringList> &others)
{
    QStringList order = keysWithin(primary, wanted);
    QSet<QString> placed(order.cbegin(), order.cend());
    // Each inserted key counts as placed at once, so a run of new keys keeps its own order: with
    // primary a, b and another list a, x, y, b, x goes after a, then y finds x on its left, giving
    // a, x, y, b.
    for (const QStringList &list : others) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString &key = list.at(i);
            if (!wanted.contains(key) || placed.contains(key))
                continue;
            qsizetype at = -1;
            for (qsizetype j = i - 1; j >= 0 && at < 0; --j) {
                if (placed.contains(list.at(j)))
                    at = order.indexOf(list.at(j)) + 1;
            }
            // Runs only when nothing before the key is placed. With primary b, c and another list
            // n, b, the search to the right finds b at index 0 and n takes that index, in front of
            // b.
            for (qsizetype j = i + 1; j < list.size() && at < 0; ++j) {
                if (placed.contains(list.at(j)))
                    at = order.indexOf(list.at(j));
            }
            // `at` is still -1 when the list shares no placed key, for example with an empty
            // `order`; the key then goes to the end.
            order.insert(at < 0 ? order.size() : at, key);
            placed.insert(key);
        }
    }
    return order;
}

template <typename T>
std::optional<T> itemAt(const QList<T> &list, const QHash<QString, qsizetype> &index, const QString &key)
{
    // A key this version lacks gives nullopt, which is how a removed or not yet added item is told
    // from one that is there.
    const auto found = index.constFind(key);
    return found == index.cend() ? std::nullopt : std::optional<T>(list.at(*found));
}

QHash<QString, qsizetype> keyIndex(const QStringList &keys)
{
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < keys.size(); ++i)
        index.insert(keys.at(i), i);
    return index;
}

// A list whose items have ids: each item as ThreeWayMerge::item, then the order.
template <typename T, typename KeyFn, typename InnerFn, typename PlaceFn>
Outcome<QList<T>> mergeList(Merger &merge, const QList<T> &base, const QList<T> &mine, const QList<T> &disk,
                            const QList<T> *typing, KeyFn key, InnerFn inner, PlaceFn placeOf,
                            const ShotPlanPlace &orderPlace)
{
    const QStringList baseKeys = keysOf(base, key);
    const QStringList mineKeys = keysOf(mine, key);
    const QStringList diskKeys = keysOf(disk, key);
    const QStringList typingKeys = typing ? keysOf(*typing, key) : QStringList();
    const QHash<QString, qsizetype> baseIndex = keyIndex(baseKeys), mineIndex = keyIndex(mineKeys),
                                    diskIndex = keyIndex(diskKeys), typingIndex = keyIndex(typingKeys);

    // Items that survive, by key: `values` for the merged plan, `bases` for the new base. An item
    // may be in one and not in the other, so each map gets its own order further down.
    QHash<QString, T> values;
    QHash<QString, T> bases;
    QSet<QString> seen;
    // Visits the union of the three versions, each key once. An item found only in `typing` is not
    // visited and so cannot enter the result.
    for (const QStringList *keys : {&baseKeys, &mineKeys, &diskKeys}) {
        for (const QString &k : *keys) {
            if (seen.contains(k))
                continue;
            seen.insert(k);
            const std::optional<T> b = itemAt(base, baseIndex, k);
            const std::optional<T> m = itemAt(mine, mineIndex, k);
            const std::optional<T> d = itemAt(disk, diskIndex, k);
            const std::optional<T> t = typing ? itemAt(*typing, typingIndex, k) : std::nullopt;
            // The place is named after the user's version where there is one, then the file's,
            // then the base's. One of them exists, as the key came from one of these lists.
            const T &any = m ? *m : d ? *d : *b;
            // A null pointer means no typing version at all; a pointer to an empty optional means
            // there is one and it lacks this item. Passing the two alike would lose that
            // difference.
            const Outcome<std::optional<T>> out = merge.item(b, m, d, typing ? &t : nullptr, placeOf(any), inner);
            if (out.value)
                values.insert(k, *out.value);
            if (out.base)
                bases.insert(k, *out.base);
        }
    }

    const QSet<QString> inBase(baseKeys.cbegin(), baseKeys.cend());
    const QSet<QString> inMine(mineKeys.cbegin(), mineKeys.cend());
    const QSet<QString> inDisk(diskKeys.cbegin(), diskKeys.cend());
    // Each side is compared with the base over shared items only, so adding or removing is no
    // reordering: base a, b, c against mine a, x, c compares a, c with a, c. Mine c, a against the
    // same base does count.
    const bool mineReordered = keysWithin(baseKeys, inMine) != keysWithin(mineKeys, inBase);
    const bool diskReordered = keysWithin(baseKeys, inDisk) != keysWithin(diskKeys, inBase);
    // Both sides moving items to the same order is no conflict; the last comparison looks just at
    // items that mine and disk share.
    const bool bothReordered =
        mineReordered && diskReordered && keysWithin(mineKeys, inDisk) != keysWithin(diskKeys, inMine);
    if (bothReordered)
        merge.conflict(orderPlace);
    // In a conflict, Follow keeps the user's order whatever the preference, while Save goes by
    // prefer(). Without one, the user's order wins only if the user changed it, else the file's
    // order is taken.
    const bool mineOrder = bothReordered
        ? merge.mode() == Merger::Mode::Follow || merge.prefer() == Merger::Prefer::Mine
        : mineReordered;

    const auto listOf = [](const QHash<QString, T> &items, const QStringList &order) {
        QList<T> list;
        for (const QString &k : order)
            list.append(items.value(k));
        return list;
    };
    // All three key lists are passed, in order of precedence. Every key in `values` came from one
    // of them, so arrange() can place each one and no item drops out here.
    const QStringList valueOrder = arrange(QSet<QString>(values.keyBegin(), values.keyEnd()),
                                           mineOrder ? mineKeys : diskKeys,
                                           {mineOrder ? diskKeys : mineKeys, baseKeys});
    // After a save the merged list is also the base, so items and order of both are the same.
    if (merge.mode() == Merger::Mode::Save) {
        const QList<T> merged = listOf(values, valueOrder);
        return {merged, merged};
    }
    // If the user reordered, the new base keeps the old base order, so that the user's order still
    // differs from it at the next merge. Otherwise it takes the file's order, and the order just
    // adopted does not look like a change by the user.
    const QStringList baseOrder = arrange(QSet<QString>(bases.keyBegin(), bases.keyEnd()),
                                          mineReordered ? baseKeys : diskKeys,
                                          {mineReordered ? diskKeys : baseKeys, mineKeys});
    return {listOf(values, valueOrder), listOf(bases, baseOrder)};
}

QString idKey(const QUuid &id) { return id.toString(QUuid::WithoutBraces); }

class PlanMerge {
public:
    PlanMerge(Merger::Mode mode, Merger::Prefer prefer, const ScreenshotPlan &mine) : m_merge(mode, prefer), m_mine(mine)
    {
    }

    ShotPlanMerge run(const ScreenshotPlan &b, const ScreenshotPlan &m, const ScreenshotPlan &d, const ScreenshotPlan *t)
    {
        ShotPlanMerge out;
        // `sides` stands for the four arguments apply() passes: base, mine and disk, then the
        // typing pointer. They must stay in this order, since mergeList and leaf() take them by
        // position.
        apply(out, &ScreenshotPlan::languages, b, m, d, t, [&](auto... sides) {
            // A language is its own key, so versions under one key hold the same text. Changing a
            // code is thus the removal of one item and the addition of another.
            return mergeList(
                m_merge, sides..., [](const QString &code) { return code; },
                [this](const QString &bl, const QString &ml, const QString &dl, const QString *) {
                    return m_merge.leaf(bl, ml, dl, nullptr, languagesPlace());
                },
                [](const QString &) { return languagesPlace(); }, languagesPlace());
        });
        apply(out, &ScreenshotPlan::lanes, b, m, d, t, [&](auto... sides) {
            return mergeList(
                m_merge, sides..., [](const Lane &lane) { return idKey(lane.id); },
                [this](const Lane &bl, const Lane &ml, const Lane &dl, const Lane *tl) {
                    const Outcome<QString> name =
                        m_merge.leaf(bl.name, ml.name, dl.name, tl ? &tl->name : nullptr, lanePlace(ml));
                    return Outcome<Lane>{{ml.id, name.value}, {ml.id, name.base}};
                },
                [](const Lane &lane) { return lanePlace(lane); },
                plan(QStringLiteral("Reihenfolge der Lanes"), QStringLiteral("lanes")));
        });
        apply(out, &ScreenshotPlan::shots, b, m, d, t, [&](auto... sides) {
            return mergeList(
                m_merge, sides..., [](const Shot &shot) { return idKey(shot.id); },
                [this](const Shot &bs, const Shot &ms, const Shot &ds, const Shot *ts) { return shot(bs, ms, ds, ts); },
                [this](const Shot &shot) { return shotPlace(shot); },
                plan(QStringLiteral("Reihenfolge der Shots"), QStringLiteral("shots")));
        });
        apply(out, &ScreenshotPlan::launchVariables, b, m, d, t, [&](auto... sides) {
            return mergeList(
                m_merge, sides..., [](const LaunchVariable &variable) { return idKey(variable.id); },
                [this](const LaunchVariable &bv, const LaunchVariable &mv, const LaunchVariable &dv,
                       const LaunchVariable *tv) {
                    // Key and value are separate leaves, so a new key on one side and a new value
                    // on the other do not meet in the same leaf. They share one place, as the user
                    // sees them as one variable.
                    const ShotPlanPlace place = variablePlace(mv);
                    const Outcome<QString> key = m_merge.leaf(bv.key, mv.key, dv.key, tv ? &tv->key : nullptr, place);
                    const Outcome<QString> value =
                        m_merge.leaf(bv.value, mv.value, dv.value, tv ? &tv->value : nullptr, place);
                    return Outcome<LaunchVariable>{{mv.id, key.value, value.value}, {mv.id, key.base, value.base}};
                },
                [](const LaunchVariable &variable) { return variablePlace(variable); },
                plan(QStringLiteral("Variablen"), QStringLiteral("variables")));
        });
        apply(out, &ScreenshotPlan::launchArguments, b, m, d, t, [&](auto... sides) {
            // Merged as one leaf, not entry by entry: a change to any argument is a change to the
            // whole list.
            return m_merge.leaf(sides..., plan(QStringLiteral("Argumente"), QStringLiteral("arguments")));
        });
        flags(out, b, m, d, t);
        apply(out, &ScreenshotPlan::location, b, m, d, t,
              [&](auto... sides) { return m_merge.leaf(sides..., plan(QStringLiteral("Standort"), QStringLiteral("location"))); });
        out.conflicts = m_merge.conflicts();
        // Covers the fields that do not go through mergeList too: what a save writes is the base
        // in full, whatever base leaf() gave for them.
        if (m_merge.mode() == Merger::Mode::Save)
            out.base = out.plan;
        return out;
    }

private:
    static ShotPlanPlace plan(const QString &label, const QString &key) { return {label, std::nullopt, key}; }
    static ShotPlanPlace languagesPlace() { return plan(QStringLiteral("Sprachen"), QStringLiteral("languages")); }
    static ShotPlanPlace lanePlace(const Lane &lane)
    {
        return {placeName(QStringLiteral("Lane"), lane.name), lane.id, QStringLiteral("lane:") + idKey(lane.id)};
    }
    static ShotPlanPlace variablePlace(const LaunchVariable &variable)
    {
        return plan(placeName(QStringLiteral("Variable"), variable.key), QStringLiteral("variable:") + idKey(variable.id));
    }
    // A shot's places show on the card of the lane that lists it in the user's plan.
    ShotPlanPlace shotPlace(const Shot &shot) const
    {
        std::optional<QUuid> lane = shot.laneID;
        // A shot without a lane of its own is shown on the first lane of the user's plan; with no
        // lanes there, the place has no lane at all.
        if (!lane && !m_mine.lanes.isEmpty())
            lane = m_mine.lanes.constFirst().id;
        return {placeName(QStringLiteral("Shot"), shot.name), lane, QStringLiteral("shot:") + idKey(shot.id)};
    }

    // One field of the plan: `merge` is given the base, mine, disk and typing versions.
    template <typename Field, typename MergeFn>
    void apply(ShotPlanMerge &out, Field ScreenshotPlan::*field, const ScreenshotPlan &b, const ScreenshotPlan &m,
               const ScreenshotPlan &d, const ScreenshotPlan *t, MergeFn merge)
    {
        const Outcome<Field> merged = merge(b.*field, m.*field, d.*field, t ? &(t->*field) : nullptr);
        out.plan.*field = merged.value;
        out.base.*field = merged.base;
    }

    Outcome<Shot> shot(const Shot &b, const Shot &m, const Shot &d, const Shot *t)
    {
        // Runs as the `inner` step of the shots' mergeList and calls the same m_merge again for
        // the steps, so conflicts inside a shot land in the one common list.
        const ShotPlanPlace place = shotPlace(m);
        const Outcome<QString> name = m_merge.leaf(b.name, m.name, d.name, t ? &t->name : nullptr, place);
        const Outcome<std::optional<QUuid>> lane = m_merge.leaf(b.laneID, m.laneID, d.laneID, nullptr, place);
        const Outcome<std::optional<PlanLocation>> location =
            m_merge.leaf(b.location, m.location, d.location, nullptr, place);
        // All steps of a shot and their order share this place, so its key is the same whichever
        // step is in conflict.
        const ShotPlanPlace stepsPlace{placeName(QStringLiteral("Schritte von Shot"), m.name), place.lane,
                                       QStringLiteral("steps:") + idKey(m.id)};
        const Outcome<QList<ShotStepItem>> steps = mergeList(
            m_merge, b.steps, m.steps, d.steps, t ? &t->steps : nullptr,
            [](const ShotStepItem &item) { return idKey(item.id); },
            [&](const ShotStepItem &bi, const ShotStepItem &mi, const ShotStepItem &di, const ShotStepItem *ti) {
                // A step is one leaf, whatever its kind: changes to two different members of the
                // same step, one on each side, meet in that leaf.
                const Outcome<ShotStep> step = m_merge.leaf(bi.step, mi.step, di.step, ti ? &ti->step : nullptr, stepsPlace);
                return Outcome<ShotStepItem>{{mi.id, step.value}, {mi.id, step.base}};
            },
            [&](const ShotStepItem &) { return stepsPlace; }, stepsPlace);
        return {{m.id, name.value, steps.value, lane.value, location.value},
                {m.id, name.base, steps.base, lane.base, location.base}};
    }

    void flags(ShotPlanMerge &out, const ScreenshotPlan &b, const ScreenshotPlan &m, const ScreenshotPlan &d,
               const ScreenshotPlan *t)
    {
        QStringList keys = b.flagSelections.keys() + m.flagSelections.keys() + d.flagSelections.keys();
        keys.removeDuplicates();
        const auto value = [](const ScreenshotPlan &plan, const QString &key) {
            const auto found = plan.flagSelections.constFind(key);
            return found == plan.flagSelections.cend() ? std::nullopt : std::optional<QString>(*found);
        };
        for (const QString &key : std::as_const(keys)) {
            // An absent flag is nullopt, distinct from a flag set to an empty text, so removing a
            // selection is merged like any other change. As in mergeList, a null pointer is kept
            // for having no typing version.
            const std::optional<QString> typed = t ? value(*t, key) : std::nullopt;
            const Outcome<std::optional<QString>> merged = m_merge.leaf(
                value(b, key), value(m, key), value(d, key), t ? &typed : nullptr,
                plan(placeName(QStringLiteral("Flag"), key), QStringLiteral("flag:") + key));
            if (merged.value)
                out.plan.flagSelections.insert(key, *merged.value);
            if (merged.base)
                out.base.flagSelections.insert(key, *merged.base);
        }
    }

    Merger m_merge;
    const ScreenshotPlan &m_mine;
};

} // namespace

ShotPlanMerge mergeShotPlans(ShotPlanMerger::Mode mode, ShotPlanMerger::Prefer prefer, const ScreenshotPlan &base,
                             const ScreenshotPlan &mine, const ScreenshotPlan &disk, const ScreenshotPlan *typing)
{
    // The PlanMerge keeps a reference to `mine`, which is enough as it lives only for this call; a
    // new one each time means that no conflicts carry over.
    return PlanMerge(mode, prefer, mine).run(base, mine, disk, typing);
}

} // namespace tsn
