#include "app/form_table.h"

namespace vz {

Form& FormTable::add(std::unique_ptr<Form> form) {
    entries_.push_back({std::move(form), true});
    return *entries_.back().form;
}

void FormTable::discardLast() {
    if (!entries_.empty()) {
        entries_.back().reachable = false;
        entries_.pop_back();
    }
}

void FormTable::markClosed(std::int32_t id) {
    for (Entry& entry : entries_) {
        if (entry.form->getId() == id) {
            entry.reachable = false;
        }
    }
}

bool FormTable::discardFinished() {
    bool waiting = false;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->reachable || !entry->form || entry->form->getId() == 0) {
            ++entry;
        } else if (entry->form->closeFinished()) {
            entry = entries_.erase(entry);
        } else {
            waiting = true;
            ++entry;
        }
    }
    return waiting;
}

void FormTable::clear() {
    for (Entry& entry : entries_) {
        entry.reachable = false;
    }
    // Destroying the main form's window shuts the registry down, which may look forms up: each
    // form is destroyed while the table still holds it.
    for (Entry& entry : entries_) {
        entry.form.reset();
    }
    entries_.clear();
}

std::vector<Form*> FormTable::all() const {
    std::vector<Form*> forms;
    forms.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        if (entry.form) {
            forms.push_back(entry.form.get());
        }
    }
    return forms;
}

FormInterface* FormTable::findForm(std::int32_t id) const {
    // A project has a handful of forms: a scan is cheaper than keeping an index in step.
    for (const Entry& entry : entries_) {
        if (entry.reachable && entry.form && entry.form->getId() == id) {
            return entry.form.get();
        }
    }
    return nullptr;
}

std::vector<FormInterface*> FormTable::reachableForms() const {
    std::vector<FormInterface*> forms;
    for (const Entry& entry : entries_) {
        if (entry.reachable && entry.form) {
            forms.push_back(entry.form.get());
        }
    }
    return forms;
}

} // namespace vz
