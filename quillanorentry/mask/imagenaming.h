// The name rules of the picture-name modes: the folder and file name of a record's image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <QString>

struct DATASET;

// The plate part: prefix + plate number padded to three + plate letter.
QString PlatePart(const DATASET& rec);
// The figure part: first figure (one "0" before a single character) + letter, then the range.
QString FigurePart(const DATASET& rec);
// The longest file or folder name and the longest path the file systems take (bytes of UTF-8).
inline constexpr int kMaxNameBytes = 255;
inline constexpr int kMaxPathBytes = 4095;

// A record text made into a plain part of a file name as the files layer writes it: its
// replacements made ("*" ".", "?" "!", "<" "[", ">" "]", "|" "}"), separators made "_", and a text
// of dots only made of "_", so that it cannot step out of its folder.
QString SafeNameComponent(const QString& text);
// The same for a whole folder level, whose trailing blanks the files layer drops.
QString SafeFolderComponent(const QString& text);
// Why folder + file (as built below base) cannot be an image's name: a control character, a
// level that leaves base, a name or path too long. Empty when it can.
QString ImageNameProblemOf(const QString& base, const QString& folder, const QString& file);
// The texts of a record that its image names are made of, each made a plain name as the layouts
// take it. Made once for a lookup across the layouts.
struct ImageNameParts {
    QString quote, quoteFolder, quoteInitial, plate, figure, complex, worker, batch, culture, siteCode, site;
    bool noQuote = true;
};
ImageNameParts ImageNamePartsOf(const DATASET& rec);
// The record fields those texts are made of.
inline constexpr std::array<int, 16> kImageNameFields = {1,  26, 28, 29, 30, 37, 38, 39,
                                                         40, 41, 42, 43, 44, 53, 54, 55};
// The folder levels of mode 0 to 4 below the base folder, in order (an empty text is a level the
// system skips), and the ".gif" file name; no levels and an empty name for any other mode.
struct ImageFolderLevels {
    std::array<const QString*, 7> level{};
    std::size_t count = 0;
    std::span<const QString* const> span() const { return {level.data(), count}; }
};
ImageFolderLevels ImageFolderLevelsOf(std::uint8_t mode, const ImageNameParts& parts);
QString ImageFileNameOf(std::uint8_t mode, const ImageNameParts& parts);
// Folder (ending with a separator) and ".gif" file name of rec in mode 0 to 4 below base;
// false, with nothing set, for any other mode.
bool BuildImageName(std::uint8_t mode, const QString& base, const DATASET& rec, QString& folder,
                    QString& file);
bool BuildImageName(std::uint8_t mode, const QString& base, const ImageNameParts& parts, QString& folder,
                    QString& file);
// The status-bar text of a picture-name mode ("ImageMode: ...").
QString PictureNameModeStatus(std::uint8_t mode);
// file with its extension ".gif" made ".png" or ".png" made ".gif" (case-sensitive); else unchanged.
QString SwapGifPng(const QString& file);
