// The name rules of the picture-name modes: the folder and file name of a record's image.
#pragma once

#include <cstdint>

#include <QString>

struct DATASET;

// The plate part: prefix + plate number padded to three + plate letter.
QString PlatePart(const DATASET& rec);
// The figure part: first figure (one "0" before a single character) + letter, then the range.
QString FigurePart(const DATASET& rec);
// A record text made into one plain folder or file-name component: separators become "_" and a
// name of dots only cannot step out of its folder.
QString SafeNameComponent(const QString& text);
// Folder (ending with a separator) and ".gif" file name of rec in mode 0 to 4 below base;
// false, with nothing set, for any other mode.
bool BuildImageName(std::uint8_t mode, const QString& base, const DATASET& rec, QString& folder,
                    QString& file);
// The status-bar text of a picture-name mode ("ImageMode: ...").
QString PictureNameModeStatus(std::uint8_t mode);
// file with its extension ".gif" made ".png" or ".png" made ".gif" (case-sensitive); else unchanged.
QString SwapGifPng(const QString& file);
