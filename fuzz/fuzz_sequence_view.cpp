// A command's Defines through the sequence's generic view, at arbitrary indices, checked
// after every call against a plain vector: contents, positions, and which defines name
// the command as their container. Empty handles and dead defines are ignored, another
// class is refused, an index out of range changes nothing.

#include "fuzz/FuzzSupport.hpp"

#include "tavro/internal/clang/CompileCommand.hpp"
#include "tavro/internal/clang/Define.hpp"
#include "tavro/internal/clang/LinksInput.hpp"
#include "tavro/internal/clang/metamodel/MetaPackageClangbridge_lattix.hpp"

#include <lattix/Model.hpp>
#include <lattix/ReferenceCollection.hpp>
#include <lattix/test/Hooks.hpp>

#include <boost/uuid/nil_generator.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

using namespace tavro::internal::clang;

// The fuzzer picks its argument modulo POOL + 3, so 0 to 4 name pool defines and 5, 6 and 7 stand
// for the empty handle, the dead define and the foreign element.
constexpr std::size_t POOL = 5;

// Pairs the real sequence with its model, `expected`. The lattix model is declared first because
// the initializers of the members below create their elements in it.
struct Fixture {
    lattix::Model model = lattix::Model::create(u"fuzz");
    CompileCommand command = CompileCommand::create(model, boost::uuids::nil_uuid());
    std::vector<Define> pool;
    Define dead = Define::create(model, boost::uuids::nil_uuid());
    LinksInput foreign = LinksInput::create(model, boost::uuids::nil_uuid());
    // Points into the command's own collection and is not freed here. It stays null until the
    // constructor has filled the pool.
    lattix::GenericSequenceInterface* view = nullptr;
    /// Pool positions, as the sequence should hold them.
    std::vector<std::size_t> expected;

    Fixture() {
        for (std::size_t i = 0; i < POOL; ++i)
            pool.push_back(Define::create(model, boost::uuids::nil_uuid()));
        // The handle outlives its element on purpose, so that later calls can be given a define
        // that has been destroyed.
        dead->destroy();
        // The cast gives null when the generic interface is not a sequence, which the check below
        // catches before any call goes through the pointer.
        view = dynamic_cast<lattix::GenericSequenceInterface*>(
            command->getDefinesMutable().getGenericInterface());
        fuzz::check(view != nullptr, "the sequence has a positional view");
    }

    bool held(std::size_t p) const {
        return std::find(expected.begin(), expected.end(), p) != expected.end();
    }
    // Gives `expected.size()` for a define that is not held, which is no valid position, so
    // callers test `held` first.
    std::size_t positionOf(std::size_t p) const {
        return static_cast<std::size_t>(std::find(expected.begin(), expected.end(), p) -
                                        expected.begin());
    }

    // Compares identity through `getImpl`, not field values: the pool defines are all created with
    // the same nil id. The size check comes first because the loop indexes `values` by positions
    // of `expected`.
    void compare() const {
        auto const& values = command->getDefines().getValues();
        fuzz::check(values.size() == expected.size() && view->genericSize() == expected.size(),
                    "size");
        for (std::size_t i = 0; i < expected.size(); ++i)
            fuzz::check(values[i].getImpl() == pool[expected[i]].getImpl(), "contents in order");
        // Walks the whole pool, not just the held part, so a define that was removed, replaced or
        // cleared away is also checked for a stale container.
        for (std::size_t p = 0; p < POOL; ++p) {
            lattix::ModelElement const container = lattix::test::containerOf(pool[p]);
            fuzz::check((container.getImpl() == command.getImpl()) == held(p),
                        "held defines name the command");
            fuzz::check(held(p) || !container.getImpl(), "released defines name no container");
        }
    }
};

/// The kind of thrown failure, if any.
enum class Outcome { Done, OutOfRange, Refused };

// `std::out_of_range` is itself a `std::exception`, so its handler has to stand first; the other
// way round, each range error would count as Refused. Something thrown outside that hierarchy is
// not caught here.
template <class F> Outcome run(F const& f) {
    try {
        f();
        return Outcome::Done;
    } catch (std::out_of_range const&) {
        return Outcome::OutOfRange;
    } catch (std::exception const&) {
        return Outcome::Refused;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    MetaPackageClangbridge_lattix::getInstance();
    fuzz::Reader in(data, size);
    Fixture f;
    lattix::GenericSequenceInterface& view = *f.view;
    while (!in.empty()) {
        // Values 0 to 7 have their own case and 8 falls to the default, the clear.
        std::uint8_t const op = in.byte() % 9;
        std::uint8_t const which = in.byte();
        // Mostly pool defines, sometimes an empty handle, a dead define or another class.
        std::size_t const p = which % (POOL + 3);
        bool const inPool = p < POOL;
        // For example, `which` 13 gives 13 % 8 = 5, the empty handle, and 15 gives 7, the foreign
        // element.
        lattix::ModelElement const element = inPool          ? lattix::ModelElement(f.pool[p])
                                             : p == POOL     ? lattix::ModelElement()
                                             : p == POOL + 1 ? lattix::ModelElement(f.dead)
                                                             : lattix::ModelElement(f.foreign);
        bool const foreign = p == POOL + 2;
        bool const ignored = p == POOL || p == POOL + 1;
        // May lie far beyond the sequence. The cases below use it on `expected` only after
        // comparing it with `n`, the size before the call.
        unsigned long const index = static_cast<unsigned long>(in.smallOrAny());
        std::size_t const n = f.expected.size();
        std::vector<std::size_t> const before = f.expected;
        Outcome outcome = Outcome::Done;
        Outcome wanted = Outcome::Done;

        // Each case makes the real call, then works out from the model alone what should have
        // happened: `wanted` stays Done and `expected` stays as it is unless a branch says
        // otherwise.
        switch (op) {
        case 0: // add: appends a define it does not hold
            // A define already held, an empty handle and the dead define must all succeed without
            // effect.
            outcome = run([&] { view.genericAdd(element); });
            if (foreign)
                wanted = Outcome::Refused;
            else if (inPool && !f.held(p))
                f.expected.push_back(p);
            break;
        case 1: // insert at index
            // The order of the tests matters: the class is judged before the index, and an ignored
            // element succeeds even with an index out of range. Index `n` is allowed and appends.
            // A held define at a valid index stays where it is.
            outcome = run([&] { view.genericInsert(element, index); });
            if (foreign)
                wanted = Outcome::Refused;
            else if (ignored)
                break;
            else if (index > n)
                wanted = Outcome::OutOfRange;
            else if (!f.held(p))
                f.expected.insert(f.expected.begin() + static_cast<long>(index), p);
            break;
        case 2: // replace at index
            // Unlike insert, index `n` is out of range, as there is no slot to replace. With [2,
            // 0], putting 0 at index 1 does nothing, putting 0 at index 0 is refused, and putting
            // 3 at index 0 gives [3, 0].
            outcome = run([&] { view.genericReplace(element, index); });
            if (foreign)
                wanted = Outcome::Refused;
            else if (ignored)
                break;
            else if (index >= n)
                wanted = Outcome::OutOfRange;
            else if (f.expected[index] == p)
                break; // already there
            else if (f.held(p))
                wanted = Outcome::Refused; // a second slot for a contained define
            else
                f.expected[index] = p;
            break;
        case 3: // remove at index
            // The element plays no part here. On an empty sequence `n` is 0, so every index is out
            // of range.
            outcome = run([&] { view.genericRemoveAt(index); });
            if (index >= n)
                wanted = Outcome::OutOfRange;
            else
                f.expected.erase(f.expected.begin() + static_cast<long>(index));
            break;
        case 4: // remove an element
            outcome = run([&] { view.genericRemove(element); });
            if (foreign)
                wanted = Outcome::Refused;
            else if (inPool && f.held(p))
                f.expected.erase(f.expected.begin() + static_cast<long>(f.positionOf(p)));
            break;
        case 5: { // read at index
            lattix::ModelElement got;
            // The content is compared only after a successful read at a valid index; a wrong
            // outcome is left to the common check after the switch.
            outcome = run([&] { got = view.genericAt(index); });
            if (index >= n)
                wanted = Outcome::OutOfRange;
            else if (outcome == Outcome::Done)
                fuzz::check(got.getImpl() == f.pool[f.expected[index]].getImpl(), "genericAt");
            break;
        }
        case 6: { // index of and contains
            std::uint32_t at = 0;
            bool contains = false;
            // Queries refuse nothing: the foreign element, too, must come back as not contained,
            // with the index 0xFFFFFFFF that marks absence.
            outcome = run([&] {
                at = view.genericIndexOf(element);
                contains = view.genericContains(element);
            });
            bool const present = inPool && f.held(p);
            fuzz::check(contains == present, "genericContains");
            fuzz::check(at == (present ? f.positionOf(p) : 0xFFFFFFFFu), "genericIndexOf");
            break;
        }
        case 7: // make it stand at index
            // A define not yet held is inserted, so index `n` is valid; a held one needs an
            // existing slot. It then trades places with the occupant instead of shifting the
            // others: with [3, 1, 4], ensuring 4 at index 0 gives [4, 1, 3].
            outcome = run([&] { view.genericEnsureAt(element, index); });
            if (foreign)
                wanted = Outcome::Refused;
            else if (ignored)
                break;
            else if (index > n || (f.held(p) && index == n))
                wanted = Outcome::OutOfRange;
            else if (!f.held(p))
                f.expected.insert(f.expected.begin() + static_cast<long>(index), p);
            else
                std::swap(f.expected[f.positionOf(p)], f.expected[index]);
            break;
        default: // clear, now and then
            // Clearing on only some of the values lets the sequence grow between clears; otherwise
            // the round makes no call and just compares again.
            if (which % 4 == 0) {
                outcome = run([&] { view.genericClear(); });
                f.expected.clear();
            }
        }
        // Printed ahead of the check, so the details of the mismatch are out before the check
        // reports it.
        if (outcome != wanted)
            std::fprintf(stderr,
                         "call %d on pool entry %zu at %lu of %zu: outcome %d, expected %d\n", op,
                         p, index, n, static_cast<int>(outcome), static_cast<int>(wanted));
        fuzz::check(outcome == wanted, "the call succeeds or fails as expected");
        if (outcome != Outcome::Done)
            fuzz::check(f.expected == before, "a refused call changes nothing");
        // Runs after refused calls too. As `expected` is then unchanged, this is what shows that
        // the real sequence kept its contents and containers.
        f.compare();
    }
    return 0;
}
