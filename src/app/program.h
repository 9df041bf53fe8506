// The program entry: "INITSAMPLE" completes the default configuration without
// a window; any other start opens the main window.
#pragma once

#include "lib/fieldtype.h"

#include <QString>

// True for the mode word "INITSAMPLE" in any letter case.
bool IsInitSampleArgument(const QString& argument);

// Appends one type mapping to the configuration.
void AddTypeMapping(const QString& dataType, TFieldType fieldType, bool enabled);

// Steps 1 to 6 of "INITSAMPLE" on the program-wide configuration: the type
// mappings (all switched on, or the 19 defaults), the two default databases
// when none is registered, the locale's date and time options, the editor and
// formatting defaults and the interface language of the translation engine.
void CompleteDefaultConfiguration();

// "<configuration folder>/Demos/Sample.db3".
QString SampleDatabaseFile();

// Builds the sample database from the program's own script when the file does
// not exist yet; an existing file is left alone. The file appears only when the
// whole script ran. Raises Exception (or ESQLiteError) on failure.
void BuildSampleDatabase(const QString& fileName);

// The whole "INITSAMPLE" mode: completes and saves the configuration and builds
// the sample database. Returns the exit code; problems go to standard error.
int RunInitSample();

// The program: reads the first argument only.
int CorvaleMain(int argc, char** argv);
