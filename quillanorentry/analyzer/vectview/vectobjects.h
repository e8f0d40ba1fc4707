// The analysis's vector objects as records of the vector layer's model, both ways.
#pragma once

#include <vector>

#include "quillanorentry/analyzer/analysisview.h"
#include "vectorlayer/imageenvectmodel.h"

namespace analyzer::vectview {

// Adds the object as the analysis draws it: a box through AddObjectOfKind, a polyline or line
// through AddNewObject and its settings. Returns the new handle.
int addVectorObject(TImageEnVectModel& model, const VectorObject& object);

// The live object of a handle as the analysis reads it (points in pixels of the scan).
VectorObject readVectorObject(const TImageEnVectModel& model, int hobj);

// Every live object in ascending handle order.
std::vector<VectorObject> readVectorObjects(const TImageEnVectModel& model);

} // namespace analyzer::vectview
