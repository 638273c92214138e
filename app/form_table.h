// The application's one form table: every form in creation order (owned) and whether movies can
// still reach it. The module registry looks forms up here through FormDirectory; a closed form
// is no longer found, and is destroyed once its close has finished (discardFinished).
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
    // Destroys the closed forms (never the main form) that hold nothing any more; true when a
    // closed form is still waiting for its close to finish. Only where no form's code can be on
    // the stack: between two messages of the outermost message loop.
    bool discardFinished();
    // Destroys every form in creation order; none is reachable while they go.
    void clear();

    bool empty() const noexcept { return entries_.empty(); }
    // Every form in creation order, closed ones included until they are discarded.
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
