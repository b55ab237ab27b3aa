#pragma once

// The rows of a notes table as plain text, one "Field=value" line each, in
// the form packet_tool.pas prints, so that what the two implementations
// read can be compared line by line. No value shows as <null>; control
// characters are spelled out so that every value stays on its line.

#include "notes_table.h"

#include <QDate>
#include <QTime>

#include <cstdio>
#include <string>

inline void AppendCanonicalText(std::string &out, const QString &text)
{
    for (const char c : text.toStdString()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", unsigned(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
}

inline std::string CanonicalRows(const NotesTable &table)
{
    static const char *const names[NoteColumnCount] = {"Title",      "DueDate",     "CreatedDate", "Easiness",
                                                       "Iterations", "CategoryId",  "UniqueId",    "LastGrade",
                                                       "Status",     "LastInterval"};
    std::string out;
    int rowNumber = 0;
    for (Bookmark b : table) {
        const NoteRecord &r = table.record(b);
        out += "row " + std::to_string(++rowNumber) + "\n";
        for (int c = 0; c < NoteColumnCount; ++c) {
            const auto column = NoteColumn(c);
            out += names[c];
            out += '=';
            if (!r.has(column)) {
                out += "<null>\n";
                continue;
            }
            switch (column) {
            case ColTitle:
                AppendCanonicalText(out, r.title);
                break;
            case ColCategoryId:
                AppendCanonicalText(out, r.categoryId);
                break;
            case ColUniqueId:
                AppendCanonicalText(out, r.uniqueId);
                break;
            case ColDueDate:
            case ColCreatedDate: {
                // Date and time apart: a QDateTime in local time would move
                // a time inside a daylight-saving gap.
                const DecodedDateTime d = DecodeDateTime(column == ColDueDate ? r.dueDate : r.createdDate);
                out += d.date.toString(QStringLiteral("yyyy-MM-dd ")).toStdString();
                out += QTime::fromMSecsSinceStartOfDay(d.msecsOfDay)
                           .toString(QStringLiteral("HH:mm:ss.zzz"))
                           .toStdString();
                break;
            }
            case ColEasiness: {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%.17g", r.easiness);
                out += buf;
                break;
            }
            case ColIterations:
                out += std::to_string(r.iterations);
                break;
            case ColLastGrade:
                out += std::to_string(r.lastGrade);
                break;
            case ColStatus:
                out += std::to_string(r.status);
                break;
            case ColLastInterval:
                out += std::to_string(r.lastInterval);
                break;
            case NoteColumnCount:
                break;
            }
            out += '\n';
        }
    }
    return out;
}
