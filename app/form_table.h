// The application's one form table: every form in creation order (owned) and whether movies can
// still reach it. The module registry looks forms up here through FormDirectory; a closed form
// stays owned until clean-up but is no longer found.
#pragma once

#include "forms/form.h"
#include "modules/form_directory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vz {

class FormTable final : public FormDirectory {
public:
    // Appends the form, reachable from now on.
    Form& add(std::unique_ptr<Form> form);
    // Destroys the form added last (a run-time form whose creation failed).
    void discardLast();
    // Movies can no longer reach the form of the id.
    void markClosed(std::int32_t id);
    // Destroys every form in creation order; none is reachable while they go.
    void clear();

    bool empty() const noexcept { return entries_.empty(); }
    // Every form in creation order, closed ones included.
    std::vector<Form*> all() const;

    FormInterface* findForm(std::int32_t id) const override;
    std::vector<FormInterface*> reachableForms() const override;

private:
    struct Entry {
        std::unique_ptr<Form> form;
        bool reachable = true;
    };
    std::vector<Entry> entries_;
};

} // namespace vz
