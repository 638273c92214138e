// A form table for tests that drive the module registry without an application: forms are added
// and removed by hand. `testForms(registry)` installs one process-wide table into the registry.
#pragma once

#include "modules/form_directory.h"
#include "modules/module_registry.h"
#include "sdk/form_interface.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vz::test {

class TestFormDirectory final : public FormDirectory {
public:
    void add(std::int32_t id, FormInterface* form) { forms_[id] = form; }
    bool remove(std::int32_t id) { return forms_.erase(id) != 0; }
    void clear() { forms_.clear(); }

    FormInterface* findForm(std::int32_t id) const override {
        auto it = forms_.find(id);
        return it == forms_.end() ? nullptr : it->second;
    }
    std::vector<FormInterface*> reachableForms() const override {
        std::vector<FormInterface*> list;
        for (const auto& entry : forms_) {
            list.push_back(entry.second);
        }
        return list;
    }

private:
    std::map<std::int32_t, FormInterface*> forms_;
};

// The table the registry looks forms up in, installed on first use.
inline TestFormDirectory& testForms(ModuleRegistry& registry) {
    static TestFormDirectory directory;
    if (registry.formDirectory() != &directory) {
        registry.setFormDirectory(&directory);
    }
    return directory;
}

} // namespace vz::test
