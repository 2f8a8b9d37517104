#pragma once

// A collection's generic view, made on first use: most collections are never reached
// through reflection or the host, and an eager view is a heap block of its own for each.

#include <atomic>
#include <memory>

namespace lattix::internal {

template <class View> class LazyView {
public:
    LazyView() = default;
    LazyView(LazyView const&) = delete;
    LazyView& operator=(LazyView const&) = delete;
    ~LazyView() { delete m_view.load(std::memory_order_relaxed); }

    /// The view, made by `make()` on the first call; first calls on several threads at
    /// once agree on one view, the others' are dropped.
    template <class Make> View* get(Make const& make) const {
        View* view = m_view.load(std::memory_order_acquire);
        if (view)
            return view;
        std::unique_ptr<View> made(make());
        if (m_view.compare_exchange_strong(view, made.get(), std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            return made.release();
        return view;
    }

private:
    mutable std::atomic<View*> m_view{nullptr};
};

} // namespace lattix::internal
