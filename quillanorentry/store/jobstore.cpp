// The job store: wiring of its parts and the record operations bound to its state.
#include "quillanorentry/store/jobstore.h"

// Members are built in declaration order. settings therefore exists before refs takes a reference
// to it, and xls is handed the whole store.
JobStore::JobStore(settings::Store& registry, MaskHooks& mask, MessageDialogs& messages)
    : settings(registry, messages), refs(settings, mask, messages), xls(*this), mask_(&mask),
      messages_(&messages) {}

// refs was given the mask in the constructor and keeps its own pointer. It is updated here too, so
// the store and refs use the same mask.
void JobStore::setMask(MaskHooks& mask) {
    mask_ = &mask;
    refs.setMask(mask);
}

// Forwarded to settings and refs, which each hold the message layer given at construction.
void JobStore::setMessages(MessageDialogs& messages) {
    messages_ = &messages;
    settings.setMessages(messages);
    refs.setMessages(messages);
}

bool JobStore::LoadFieldMappings() {
    return ::LoadFieldMappings(fields, settings.ParamsDir, *messages_);
}

void JobStore::SetDataSetDefaults() {
    ::SetDataSetDefaults(records, settings.Params, xls.Texts);
}

void JobStore::CopyMaskBufferToDataSet() {
    ::CopyMaskBufferToDataSet(records, fields);
}

void JobStore::CopyDataSetToMaskBuffer() {
    ::CopyDataSetToMaskBuffer(records, fields);
}

// The record is stored together with the plate the mask currently holds as the one to open.
void JobStore::WriteLastDataSet(const DATASET& rec) {
    settings.WriteLastDataSet(rec, fields, mask_->GetPlateToOpen());
}

// The mask's plate is set only after a successful read. On failure it stays as it was.
bool JobStore::ReadLastDataSet(DATASET& rec) {
    PlateToOpen plate;
    if (!settings.ReadLastDataSet(rec, fields, plate)) return false;
    mask_->SetPlateToOpen(plate);
    return true;
}
