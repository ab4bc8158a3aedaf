#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace gridhawk::testing {

// An object (a page's state) in memory of its own which, once the object is destroyed, can no
// longer be read or written: work that still reaches into the closed page stops the test at that
// very access, where memory handed back to the heap would often let it pass unseen.
template <typename T>
class ClosableObject {
public:
    template <typename... Args>
    explicit ClosableObject(Args&&... args)
        : m_size(std::max<std::size_t>(sizeof(T), std::size_t(sysconf(_SC_PAGESIZE)))),
          m_memory(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)),
          m_object(m_memory == MAP_FAILED ? nullptr : new (m_memory) T(std::forward<Args>(args)...))
    {
    }
    ~ClosableObject()
    {
        if (m_object)
            m_object->~T();
        if (m_memory != MAP_FAILED)
            munmap(m_memory, m_size);
    }
    ClosableObject(const ClosableObject&) = delete;
    ClosableObject& operator=(const ClosableObject&) = delete;

    bool isOpen() const { return m_object != nullptr; }
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }
    // Destroys the object and takes its memory away; false when the memory could not be locked.
    bool close()
    {
        std::exchange(m_object, nullptr)->~T();
        return mprotect(m_memory, m_size, PROT_NONE) == 0;
    }

private:
    std::size_t m_size;
    void* m_memory;
    T* m_object;
};

}  // namespace gridhawk::testing
