// kro-cli info: everything the headers of a history file say: the recorder, the time range, every
// channel and the accumulation record, as text for people or as one JSON object for scripts.
//
// An empty history file is information too ("Empty data file!"), so it exits 0; a file that cannot
// be read, or whose headers promise more than it holds, exits 1.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliFormat.h"
#include "cliOutput.h"
#include "jsonWriter.h"
#include "uAppUtils.h"
#include "uRecAccum.h"
#include "uRecFile.h"

#include <algorithm>
#include <optional>

namespace {

constexpr TOptionDef Options[] = {
    {"--json", false},
};

// A time stamp of the file as "yyyy-mm-dd hh:nn:ss"; none when its bytes are no valid date.
std::optional<std::string> MarkText(const TRecTimeMark& aMark) {
    // MarkToDateTime raises EConvertError when the bytes are no date; that case returns no value,
    // which JSON writes as null and the text output as the invalid-time text with the raw mark.
    try {
        return DateTimeToText(MarkToDateTime(aMark));
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// Two lowercase digits per byte, high half first: bytes 0x1f, 0xa0 give "1fa0", and a count of 0
// gives empty text.
std::string HexBytes(const uint8_t* aBytes, size_t aCount) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < aCount; ++i) {
        out += digits[aBytes[i] >> 4];
        out += digits[aBytes[i] & 15];
    }
    return out;
}

// The scaled fields of a channel with their JSON keys and text labels, in file order.
struct TScaledField {
    const char* Key;
    const char* Label;
    // Pointers to members let one table drive both outputs: Value is the stored integer and Point
    // the byte that ScaledToText formats it with.
    int32_t TChanInfo::*Value;
    uint8_t TChanInfo::*Point;
};
// JSON and text both write the entries in this order; the "high" key and the "Scale H" label read
// the Range field.
constexpr TScaledField ScaledFields[] = {
    {"low", "Scale L", &TChanInfo::Low, &TChanInfo::Low_point},
    {"high", "Scale H", &TChanInfo::Range, &TChanInfo::Range_point},
    {"almLL", "Alarm LL", &TChanInfo::AlmLL, &TChanInfo::AlmLL_point},
    {"almL", "Alarm L", &TChanInfo::AlmL, &TChanInfo::AlmL_point},
    {"almH", "Alarm H", &TChanInfo::AlmH, &TChanInfo::AlmH_point},
    {"almHH", "Alarm HH", &TChanInfo::AlmHH, &TChanInfo::AlmHH_point},
    {"almDBandLL", "Dead band LL", &TChanInfo::AlmDBandLL, &TChanInfo::AlmDBandLL_point},
    {"almDBandL", "Dead band L", &TChanInfo::AlmDBandL, &TChanInfo::AlmDBandL_point},
    {"almDBandH", "Dead band H", &TChanInfo::AlmDBandH, &TChanInfo::AlmDBandH_point},
    {"almDBandHH", "Dead band HH", &TChanInfo::AlmDBandHH, &TChanInfo::AlmDBandHH_point},
};

std::string ScaledText(const TChanInfo& aInfo, const TScaledField& aField) {
    return ScaledToText(aInfo.*aField.Value, aInfo.*aField.Point);
}

// ---- JSON ----

void JsonTime(TJsonWriter& aJson, const char* aKey, const TRecTimeMark& aMark) {
    aJson.Key(aKey);
    if (const auto text = MarkText(aMark))
        aJson.String(*text);
    else
        aJson.Null();
}

// Both paths write the keys file, size, empty, unit, record, channels and sum, so scripts always
// find the same keys; an empty file has null for unit, record and sum and an empty channels array.
void WriteJson(const TRecFile& aFile, std::string& aOut) {
    TJsonWriter json(aOut);
    json.BeginObject();
    json.StringMember("file", aFile.FileName());
    json.UIntMember("size", aFile.FileSize());
    const bool empty = IsEmptyRecFile(aFile);
    json.Key("empty");
    json.Bool(empty);
    if (empty) {
        for (const char* key : {"unit", "record", "sum"}) {
            json.Key(key);
            json.Null();
        }
        json.Key("channels");
        json.BeginArray();
        json.EndArray();
        json.EndObject();
        return;
    }

    // The unit, record, channel and accumulation headers are read only after the empty check.
    const TUnitInfo unit = aFile.UnitInfo();
    json.Key("unit");
    json.BeginObject();
    json.StringMember("productName", FixedToStr(unit.ProductName));
    json.StringMember("unitName", FixedToStr(unit.UnitName));
    json.UIntMember("unitType", unit.UnitType);
    json.UIntMember("chanNum", unit.ChanNum);
    json.UIntMember("recInterval", unit.RecInterval);
    json.StringMember("fileType", HexBytes(unit.FileType, sizeof unit.FileType));
    json.UIntMember("version", unit.Version);
    json.EndObject();

    const TRecInfo rec = aFile.RecInfo();
    json.Key("record");
    json.BeginObject();
    JsonTime(json, "startTime", rec.StartTime);
    JsonTime(json, "endTime", rec.EndTime);
    json.UIntMember("recCount", rec.RecCount);
    json.StringMember("range", aFile.RecordRange());
    json.EndObject();

    json.Key("channels");
    json.BeginArray();
    // The loop runs to the file's ChanCount, while chanNum above is the unit header's own count;
    // the two are printed independently.
    for (int i = 0; i < aFile.ChanCount(); ++i) {
        const TRecChan* chan = aFile.GetRecChan(i);
        const TChanInfo& info = chan->Info();
        json.BeginObject();
        json.StringMember("name", chan->ChName());
        json.StringMember("unit", chan->ChUnit());
        json.UIntMember("sType", info.SType);
        json.UIntMember("point", info.Point);
        for (const TScaledField& field : ScaledFields) {
            json.Key(field.Key);
            // RawNumber inserts the text unquoted, so ScaledToText must give a valid JSON number.
            json.RawNumber(ScaledText(info, field));
        }
        json.UIntMember("sumFun", info.SumFun);
        json.UIntMember("display", info.Display);
        json.UIntMember("axis", info.Axis);
        json.UIntMember("lineX", info.LineX);
        json.UIntMember("lineColor", info.LineColor);
        json.EndObject();
    }
    json.EndArray();

    const TSumData sum = aFile.SumData();
    json.Key("sum");
    json.BeginObject();
    JsonTime(json, "sumTime", sum.SumTime);
    json.UIntMember("sumNum", sum.SumNum);
    json.Key("accums");
    json.BeginArray();
    // AccumCount decides how many entries are written; sumNum is written as stored.
    for (int i = 0; i < AccumCount(sum); ++i) {
        json.BeginObject();
        json.Key("flow");
        json.Float(sum.Accums[i].Flow);
        json.Key("therm");
        json.Float(sum.Accums[i].Therm);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

// ---- text ----

// Columns on a terminal: Chinese characters take two.
size_t TextWidth(const std::string& aText) {
    // Counts single bytes and UTF-8 lead bytes and skips continuation bytes 0x80…0xBF; a lead byte
    // of 0xE0 or above counts two, so a three-byte Chinese character takes 2 columns and "Größe"
    // takes 5.
    size_t width = 0;
    for (size_t i = 0; i < aText.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(aText[i]);
        if (c < 0x80 || c >= 0xC0) // not a continuation byte
            width += c >= 0xE0 ? 2 : 1;
    }
    return width;
}

// Appends aligned label and value lines to the caller's string; it holds only a reference, so that
// string must outlive it.
class TTextInfo {
public:
    explicit TTextInfo(std::string& aOut) : FOut(aOut) {}

    // Labels are translated before they are measured, so padding follows the translation: at
    // indent 2, "Rows" uses 6 columns and gets 14 + 1 - 6 = 9 blanks, which puts the value after
    // 16 characters.
    void Line(const std::string& aLabel, const std::string& aValue, int aIndent = 0) {
        FOut.append(aIndent, ' ');
        const std::string label = TranslateText(aLabel);
        FOut += label;
        FOut += ':';
        const size_t used = TextWidth(label) + static_cast<size_t>(aIndent);
        FOut.append(used < LabelWidth ? LabelWidth + 1 - used : 1,
                    ' '); // a long translation still gets a blank
        FOut += aValue;
        FOut += '\n';
    }
    void Heading(const std::string& aText) {
        // A blank line separates the sections; callers translate headings themselves, whereas Line
        // translates its label.
        FOut += '\n';
        FOut += aText;
        FOut += '\n';
    }
    void Time(const std::string& aLabel, const TRecTimeMark& aMark, int aIndent = 0) {
        // An invalid mark still shows what MarkToStr makes of its raw bytes after the invalid-time
        // text.
        const auto text = MarkText(aMark);
        Line(aLabel, text ? *text : std::string(cInvalidTimeText) + " " + MarkToStr(aMark), aIndent);
    }

private:
    // Columns for indent plus label; a longer label gets a single blank.
    static constexpr size_t LabelWidth = 14;
    std::string& FOut;
};

// Writes the same sections in the same order as the JSON; an empty file ends after File and Size
// with the translated "Empty data file!" line.
void WriteText(const TRecFile& aFile, std::string& aOut) {
    TTextInfo text(aOut);
    text.Line("File", aFile.FileName());
    text.Line("Size", std::to_string(aFile.FileSize()) + " bytes");
    if (IsEmptyRecFile(aFile)) {
        aOut += TranslateText("Empty data file!") + "\n";
        return;
    }

    const TUnitInfo unit = aFile.UnitInfo();
    text.Heading(TranslateText("Unit"));
    text.Line("Product name", FixedToStr(unit.ProductName), 2);
    text.Line("Unit name", FixedToStr(unit.UnitName), 2);
    text.Line("Unit type", HexText(unit.UnitType, 4), 2);
    text.Line("Channels", std::to_string(unit.ChanNum), 2);
    text.Line("Interval", std::to_string(unit.RecInterval) + " s", 2);
    text.Line("File type", HexBytes(unit.FileType, sizeof unit.FileType), 2);
    text.Line("Version", std::to_string(unit.Version), 2);

    const TRecInfo rec = aFile.RecInfo();
    text.Heading(TranslateText("Record"));
    text.Time("Start time", rec.StartTime, 2);
    text.Time("End time", rec.EndTime, 2);
    text.Line("Rows", std::to_string(rec.RecCount), 2);
    text.Line("Range", aFile.RecordRange(), 2);

    for (int i = 0; i < aFile.ChanCount(); ++i) {
        const TRecChan* chan = aFile.GetRecChan(i);
        const TChanInfo& info = chan->Info();
        // Channels are numbered from 1 in their headings.
        text.Heading(TranslateText("Channel") + " " + std::to_string(i + 1));
        text.Line("Tag name", chan->ChName(), 2);
        text.Line("Unit", chan->ChUnit(), 2);
        text.Line("Signal", HexText(info.SType, 4), 2);
        text.Line("Point", std::to_string(info.Point), 2);
        for (const TScaledField& field : ScaledFields)
            text.Line(field.Label, ScaledText(info, field), 2);
        text.Line("Sum function", std::to_string(info.SumFun), 2);
        text.Line("Display", std::to_string(info.Display), 2);
        text.Line("Axis", std::to_string(info.Axis), 2);
        text.Line("Line width", std::to_string(info.LineX), 2);
        text.Line("Line colour", HexText(info.LineColor, 8), 2);
    }

    const TSumData sum = aFile.SumData();
    text.Heading(TranslateText("Accumulation"));
    text.Time("Sum time", sum.SumTime, 2);
    text.Line("Entries", std::to_string(sum.SumNum), 2);
    // Each accumulation entry is numbered from 1 and indented four blanks, and its fields are
    // tab-separated rather than padded by Line.
    for (int i = 0; i < AccumCount(sum); ++i)
        aOut += "    " + std::to_string(i + 1) + "\t" + TranslateText("Flow") + " " +
                FloatToText(sum.Accums[i].Flow) + "\t" + TranslateText("Therm") + " " +
                FloatToText(sum.Accums[i].Therm) + "\n";
}

TCliExit RunInfo(const TCliArgs& aArgs) {
    // Opened with false where dump and export pass true; an empty file is described here rather
    // than refused.
    const auto file = OpenRecFile(aArgs.Positional()[0], false);
    TCliOutput out;
    if (aArgs.Has("--json"))
        WriteJson(*file, out.Buffer());
    else
        WriteText(*file, out.Buffer());
    // Finish raises a failed write to standard output as ECliFileError, so a closed pipe or a full
    // disk does not end in ceOK.
    out.Finish();
    return ceOK;
}

} // namespace

// The 1 is the single positional FILE of the usage text.
extern const TCliCommand InfoCommand{
    "info",
    "[--json] FILE",
    N_("prints the headers of a history file: recorder, time range, channels, totals"),
    Options,
    1,
    RunInfo,
};
