#pragma once

#include <QString>
#include <QStringList>

// An INI file as people edit it by hand: "[section]" lines, "key=value"
// lines, section and key names compared without regard to case, values
// trimmed. Lines the program does not understand are kept as they are.
class IniFile
{
public:
    // Reads the file when it exists; a missing or unreadable file is empty.
    explicit IniFile(const QString &fileName);

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // True for every integer other than 0.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Puts the file in place whole (see ReplaceFile); throws AppError.
    void save() const;

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString m_fileName;
    QStringList m_lines;
};
