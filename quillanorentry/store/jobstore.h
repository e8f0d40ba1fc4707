// The job store: the state every window of QuillanorEntry shares, in one object.
#pragma once

#include "quillanorentry/store/jobhistory.h"
#include "quillanorentry/store/records.h"
#include "quillanorentry/store/referencebooks.h"
#include "quillanorentry/store/registry.h"
#include "quillanorentry/store/storehooks.h"
#include "quillanorentry/store/xlsform.h"

namespace settings {
class Store;
}

// The job store: records, field mappings, settings and folders, job history, reference tables and
// the job workbook. The application owns one for the whole run and hands it to its windows; tests
// make their own with a settings store in a temporary folder and fake mask and message layers.
// The settings store, mask and message layer must outlive it.
class JobStore {
public:
    JobStore(settings::Store& registry, MaskHooks& mask, MessageDialogs& messages);
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    RecordVariables records;
    FieldMappings fields;
    ProgramSettings settings;
    JobList jobs;
    ReferenceWorkbooks refs;
    TXLSForm xls;

    MaskHooks& mask() { return *mask_; }
    MessageDialogs& messages() { return *messages_; }
    // The mask is created after the store; it attaches itself here.
    void setMask(MaskHooks& mask);
    void setMessages(MessageDialogs& messages);

    // The field-mapping workbook of ParamsDir into fields.
    bool LoadFieldMappings();
    // The record variables' operations with this store's settings, texts and mappings.
    void SetDataSetDefaults();
    void CopyMaskBufferToDataSet();
    void CopyDataSetToMaskBuffer();
    // The last record and the mask's scan-to-open plate, stored and read back.
    void WriteLastDataSet(const DATASET& rec);
    bool ReadLastDataSet(DATASET& rec);

private:
    MaskHooks* mask_;
    MessageDialogs* messages_;
};
