// Output names from a template: the fields, the padding of {n}, the fallback of an empty field,
// the characters a file name cannot hold, the extension, and the templates that are refused.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "wizard/output_names.h"

namespace mevrada {
namespace {

TEST(NameTemplate, FieldsGiveTheName)
{
    NameFields fields;
    fields.Number = 7;
    fields.Count = 12;
    fields.Title = "Intro";
    fields.Artist = "The Band";
    fields.Album = "Live";
    fields.Source = "concert";
    fields.StartHundredths = (3600 + 2 * 60 + 5) * 100 + 99; // 1:02:05.99
    struct Case
    {
        const char* Template;
        const char* Name;
    };
    const Case cases[] = {
        {"{n} - {title}", "07 - Intro.mp3"},
        {"{n} of {N}", "07 of 12.mp3"},
        {"{artist} - {album} - {source} @ {start}", "The Band - Live - concert @ 01-02-05.mp3"},
        {"{title}.MP3", "Intro.MP3"},    // the extension is there already
        {"Vol. 2 {n}", "Vol. 2 07.mp3"}, // a dot in a name is no extension
        {"no fields", "no fields.mp3"},
        {"{title}/{artist}", "Intro_The Band.mp3"}, // no folders from a template
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameFromTemplate(c.Template, fields, ".mp3"), c.Name) << c.Template;
}

TEST(NameTemplate, NumbersArePaddedToTheCountsWidth)
{
    NameFields fields;
    for (const auto& [number, count, name] :
         {std::tuple{1, 9, "1"}, std::tuple{9, 10, "09"}, std::tuple{10, 10, "10"},
          std::tuple{5, 100, "005"}, std::tuple{1, 1, "1"}}) {
        fields.Number = number;
        fields.Count = count;
        EXPECT_EQ(NameFromTemplate("{n}", fields, ".wav"), std::string(name) + ".wav");
    }
}

TEST(NameTemplate, EmptyFieldsAndBadCharactersFallBack)
{
    NameFields fields;
    fields.Number = 3;
    fields.Count = 10;
    EXPECT_EQ(NameFromTemplate("{title}", fields, ".mp3"), "Part 03.mp3");
    EXPECT_EQ(NameFromTemplate("{n} {artist}", fields, ".mp3"), "03 Part 03.mp3");
    fields.Title = std::string("a\0b", 3);
    EXPECT_EQ(NameFromTemplate("{title}", fields, ".mp3"), "a_b.mp3");
    fields.Title = "..";
    EXPECT_EQ(NameFromTemplate("{title}", fields, ""), "Part 03");
}

TEST(NameTemplate, UnknownFieldsAndOpenBracesAreNamed)
{
    EXPECT_EQ(NameTemplateError("{n} {title}"), "");
    EXPECT_NE(NameTemplateError("{n} {tilte}").find("unknown field {tilte}"), std::string::npos);
    EXPECT_NE(NameTemplateError("{n").find("'{' without its '}': \"{n\""), std::string::npos);
    EXPECT_NE(NameTemplateError("").find("empty"), std::string::npos);
}

} // namespace
} // namespace mevrada
