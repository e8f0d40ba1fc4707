// The module OmbrixVersion: program name, version and build, file date, user and the identity line.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

// Filled by InitVersionInfo (ExeDate and ExeTime by GetExeVersion).
extern QString ProgName;
extern QString VersionStr;  // major.minor.release, e.g. 6.3.3
extern QString BuildStr;    // the build number
extern QString CompilerStr; // a fixed four-character tag of the build
extern QString ExeDate;     // the program file's modification date, user's short date format
extern QString ExeTime;     // its time of day, user's long time format

// The bitness of this build: "32Bit" or "64Bit". The identity line names the build that runs, so a
// 64-bit build does not claim to be a 32-bit one.
void GetBitness(QString& s);
// The build's version (major, minor, release, build) and the program file's date and time.
void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release, std::uint16_t& build);
void InitVersionInfo();
// The login name of the user that runs the program (at most 252 characters).
void GetWindowsUserName(QString& name);
// Whether the user belongs to the administrators: the superuser, or a member (through any of
// the user's groups, not only the ones the process runs with) of "sudo", "wheel", "admin" or
// "root".
bool IsAdmin();
// "Ombrix Ltd. <ProgName>: Version  <VersionStr> Build:<BuildStr>@<CompilerStr>@<bitness> vom:
// <ExeDate> <ExeTime> für <user> als <Admin|User>" (one line).
void GetVersionLine(QString& line);

// The running program's file.
QString ProgramFilePath();
// The program name of a program file: its name without folder, less ".exe" where it has one.
QString ProgNameOf(const QString& programFile);
// The administrator rule of IsAdmin for a user id and the names of the user's groups.
bool IsAdminOf(std::uint32_t uid, const QStringList& groupNames);
