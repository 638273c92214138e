// How the registry finds the forms movies can reach. The application owns the one form table and
// implements this port over it; the registry only looks forms up. Called on the user-interface
// thread.
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

class FormInterface;

class FormDirectory {
public:
    virtual ~FormDirectory() = default;
    // The form of the id while movies can reach it (created and not closed), else null.
    virtual FormInterface* findForm(std::int32_t id) const = 0;
    // Every form movies can reach, in id order.
    virtual std::vector<FormInterface*> reachableForms() const = 0;
};

} // namespace vz
