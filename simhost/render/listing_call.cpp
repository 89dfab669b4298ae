// Statements of user code from the command line, run against the host, with a transcript.
#include "simhost/render/listing_call.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "simhost/model/user_code.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// A decimal number as std::from_chars reads one (optional '-', digits with an optional point, an
// optional exponent), finite and in range. Not from_chars itself: the libc++ of the ARM64 Windows
// toolchain has no floating-point from_chars. strtod alone would also take hexadecimal, "inf",
// a leading '+' or blanks, so the text is matched first.
std::optional<double> ParseDecimal(std::string_view text) {
    // The cursor that `digits` and the steps below move over `text`. A match counts only if it
    // ends at the last character, so "1.5x" is refused.
    size_t i = 0;
    // Steps over a run of digits and returns how many there were. Zero is a valid answer here, and
    // the caller decides whether it may be.
    auto digits = [&] {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // Digits on both sides of the point count together, so "5." and ".5" each have one and pass,
    // while "-", "." and an empty text have none and fail.
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs at least one digit of its own: "1e" and "1e+" are refused, "1e+3" is
        // read.
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // The user's program never changes the C locale, so the decimal point is '.'.
    std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    // "1e999" matches the pattern above but overflows a double, which ERANGE reports. A number too
    // small for a double may be refused the same way, where the C library reports that as ERANGE
    // too.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A cursor over one statement or one constant's value. The reading methods skip leading blanks
// themselves, so "App . Name ( 1 )" reads as "App.Name(1)". A failed read gives nullopt, with a
// sentence in `error` where the method takes one and has something to say. After an error the
// callers give the parser up, so nothing restores the position.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The cast matters: std::isspace is undefined for a negative char, which a byte from 0x80 is
    // where char is signed.
    void Blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Skips blanks before it looks, so trailing blanks do not count as leftover text. That is also
    // why it cannot be const.
    bool AtEnd() {
        Blanks();
        return pos_ == text_.size();
    }
    // Consumes `c` only if it comes next. Blanks before it are consumed even on a mismatch, which
    // later reads do not notice because they skip blanks too.
    bool Take(char c) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // What is left of the text, without the blanks around it.
    std::string_view Rest() {
        Blanks();
        // Only leading blanks move the cursor. The text itself is not consumed, so Parse can look
        // at it several times before it decides what a word means.
        std::string_view rest = text_.substr(pos_);
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
        return rest;
    }
    // Without a letter or underscore next, it returns nullopt and has consumed nothing but blanks.
    // Value relies on this to try a number next, and Parse to try a quoted declaration.
    std::optional<std::string> Identifier() {
        Blanks();
        size_t start = pos_;
        auto head = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
        auto tail = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (pos_ >= text_.size() || !head(text_[pos_])) return std::nullopt;
        while (pos_ < text_.size() && tail(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    // A quoted text; the opening quote is next.
    std::optional<std::string> Quoted(std::string* error) {
        // A missing opening quote is the one failure that leaves `error` untouched. Parse uses
        // that to tell "no quoted text here" from a quoted text that is malformed.
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves nothing to escape. Leaving the loop here
            // lets the check below report the missing closing quote.
            if (pos_ >= text_.size()) break;
            char escaped = text_[pos_++];
            switch (escaped) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '"':
                case '\\':
                    out += escaped;
                    break;
                default:
                    *error = std::string("unknown escape \\") + escaped + " in a string";
                    return std::nullopt;
            }
        }
        // The loop stops at the closing quote or at the end of the text, and only the end of the
        // text is an error.
        if (pos_ >= text_.size()) {
            *error = "a string without its closing quote";
            return std::nullopt;
        }
        ++pos_;
        return out;
    }
    // Reads one value, choosing by what comes first: a quote, then a word, then a number. A word
    // may be a keyword, a conversion, an array of structures or a constant. The caller checks what
    // follows, be it a comma, a parenthesis or the end.
    std::optional<Literal> Value(std::string* error) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == '"') {
            std::optional<std::string> text = Quoted(error);
            if (!text) return std::nullopt;
            return Literal(*text);
        }
        size_t start = pos_;
        if (std::optional<std::string> word = Identifier()) {
            if (EqualsIgnoringCase(*word, "nil")) return Literal(Nil{});
            if (EqualsIgnoringCase(*word, "true")) return Literal(true);
            if (EqualsIgnoringCase(*word, "false")) return Literal(false);
            // The parenthesis is part of the test, so CType without one falls through and can
            // still be the name of a structure or of a class before a dot.
            if (EqualsIgnoringCase(*word, "CType") && Take('(')) return Converted(error);
            if (Take('[')) return Elements(*word, error);
            if (Take('.')) {
                if (std::optional<std::string> name = Identifier()) {
                    if (Take('[')) return Elements(*word + "." + *name, error);
                    // The constant stays a name here, because the parser has no listing to look it
                    // up in. ToValue replaces it with its value when the statement runs.
                    return Literal(ConstantName{*word, *name});
                }
            }
            *error = "\"" + *word +
                     "\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)";
            return std::nullopt;
        }
        // Takes the whole run of letters, digits, signs and points, so that a bad number is
        // refused and quoted in full. "12abc" and "1-2" are each one token, not a 12 or a 1 with
        // text left over.
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                       text_[pos_] == '-' || text_[pos_] == '+' || text_[pos_] == '.')) {
            ++pos_;
        }
        std::string_view number = text_.substr(start, pos_ - start);
        if (number.empty()) {
            *error = "a value is missing";
            return std::nullopt;
        }
        const char* first = number.data();
        const char* last = number.data() + number.size();
        // A point or an exponent letter makes the literal a Double, even for a whole number: "2"
        // is an Int64, "2.0" and "2e0" are Doubles.
        if (number.find_first_of(".eE") == std::string_view::npos) {
            int64_t value = 0;
            auto [end, ec] = std::from_chars(first, last, value);
            if (ec == std::errc() && end == last) return Literal(value);
            // Above Int64's range only a UInt64 reaches, as the language types such a literal.
            uint64_t above = 0;
            auto [aboveEnd, aboveEc] = std::from_chars(first, last, above);
            // Only a literal that is too large for Int64 gets this far. 9223372036854775808
            // becomes a UInt64, 18446744073709551616 fits neither type and is refused, and so is
            // anything below Int64's minimum, because the unsigned read accepts no minus sign.
            if (ec == std::errc::result_out_of_range && aboveEc == std::errc() && aboveEnd == last)
                return Literal(above);
        } else if (std::optional<double> value = ParseDecimal(number)) {
            return Literal(*value);
        }
        *error = "\"" + std::string(number) +
                 "\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)";
        return std::nullopt;
    }

  private:
    // CType(number, Currency), after its "(": the one conversion user code here needs, for a
    // Currency no literal is (a Variant boxes what it is given).
    std::optional<Literal> Converted(std::string* error) {
        const char* usage = "CType takes a number and Currency, as in: CType(1.25, Currency)";
        // A number and nothing else, so that no conversion nests in another.
        Blanks();
        // Words are refused along with conversions, so true, nil and Class.Constant are not
        // accepted here although Value would read them.
        if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) ||
                                    text_[pos_] == '_' || text_[pos_] == '"')) {
            *error = usage;
            return std::nullopt;
        }
        // With words and quotes ruled out above, only an Int64, a UInt64 or a Double can come
        // back.
        std::optional<Literal> number = Value(error);
        if (!number) return std::nullopt;
        std::optional<std::string> type;
        // The order of the tests carries the parse: each one runs only if the one before it
        // succeeded, and `type` is filled before it is compared.
        if (!Take(',') || !(type = Identifier()) || !EqualsIgnoringCase(*type, "Currency") || !Take(')')) {
            *error = usage;
            return std::nullopt;
        }
        double units = 0.0;
        // Whole numbers pass through double, which is exact up to 2^53; beyond that the nearest
        // double is converted. A UInt64 literal matches neither branch and is refused with the
        // usage text.
        if (const int64_t* i = std::get_if<int64_t>(&*number)) {
            units = static_cast<double>(*i);
        } else if (const double* d = std::get_if<double>(&*number)) {
            units = *d;
        } else {
            *error = usage;
            return std::nullopt;
        }
        std::optional<int64_t> tenThousandths = CurrencyOfUnits(units);
        if (!tenThousandths) {
            *error = "a Currency cannot hold " + FormatDouble(units);
            return std::nullopt;
        }
        return Literal(Currency{*tenThousandths});
    }

    // The elements of an array of `structure`, after its "[": (values), ... and "]". A field holds
    // a value and no array, so that no array nests in another.
    std::optional<Literal> Elements(const std::string& structure, std::string* error) {
        // Value calls this for any Name[ it meets, also while a field is being read, so the flag
        // is what stops an array inside an element.
        if (inElement_) {
            *error = "a field of a structure holds a value, not an array";
            return std::nullopt;
        }
        StructureArray array{structure, {}};
        // Structure[] is an array without elements. It is accepted only here: after a comma the
        // loop insists on another element.
        if (Take(']')) return Literal(std::move(array));
        do {
            if (!Take('(')) {
                *error = "each element of an array of " + structure +
                         " is its fields in parentheses, as in: " + structure + "[(1, 2), (3, 4)]";
                return std::nullopt;
            }
            // The reference points into `array.elements` and is good until the next emplace_back.
            // Each round takes a new one and does not use the old one again.
            std::vector<Literal>& fields = array.elements.emplace_back();
            // In a do-while loop, continue goes to the condition. "()" therefore adds an element
            // without fields, and the comma after it is still read.
            if (Take(')')) continue;
            // Set only around the fields, so that the next element and later arguments of the same
            // statement start with it cleared. An error return leaves it set, which does no harm
            // because parsing ends there.
            inElement_ = true;
            do {
                std::optional<Literal> value = Value(error);
                if (!value) return std::nullopt;
                fields.push_back(std::move(*value));
            } while (Take(','));
            inElement_ = false;
            if (!Take(')')) {
                *error = "an element of an array of " + structure + " lacks its closing \")\"";
                return std::nullopt;
            }
        } while (Take(','));
        if (!Take(']')) {
            *error = "the array of " + structure + " lacks its closing \"]\"";
            return std::nullopt;
        }
        return Literal(std::move(array));
    }

    // A view, not a copy: the text must outlive the parser.
    std::string_view text_;
    // The next character to read, from 0 up to the size of the text.
    size_t pos_ = 0;
    // True while the fields of an array element are being read.
    bool inElement_ = false;
};

// Compares names without regard to case and returns null when no class matches. The pointer leads
// into `listing`, so it is good only as long as the listing's registrations are unchanged.
const ListedRegistration* FindClass(const Listing& listing, std::string_view name) {
    const ListedRegistration* found = nullptr;
    for (const ListedRegistration& registration : listing.registrations) {
        if (registration.kind == RegistrationKind::kClass && EqualsIgnoringCase(registration.name, name)) {
            found = &registration;  // the latest registration of a name is the one the host uses
        }
    }
    return found;
}

// A module of that name (the latest registration), or null.
const ListedRegistration* FindModule(const Listing& listing, std::string_view name) {
    const ListedRegistration* found = nullptr;
    for (const ListedRegistration& registration : listing.registrations) {
        if (registration.kind == RegistrationKind::kModule && EqualsIgnoringCase(registration.name, name))
            found = &registration;
    }
    return found;
}

// What user code names before a dot: a class, else a module.
const ListedRegistration* FindClassOrModule(const Listing& listing, std::string_view name) {
    // A class wins over a module of the same name, even if the module was registered later.
    const ListedRegistration* found = FindClass(listing, name);
    return found != nullptr ? found : FindModule(listing, name);
}

// The declaration of a class constant ("Name = value", "Name as Type = value"); null when the
// class has none of that name.
const ListedMember* FindConstant(const ListedRegistration* registration, std::string_view name) {
    // Null is accepted and finds nothing, so the result of a failed lookup can be passed straight
    // in.
    if (registration == nullptr) return nullptr;
    for (const ListedMember& constant : registration->members(Section::kConstants)) {
        std::string_view declaration = constant.declaration;
        // Cuts at the first blank or equals sign: "kMax = 5", "kMax as Integer = 5" and "kMax=5"
        // all give "kMax". With neither, find_first_of returns npos and the whole declaration is
        // the name.
        size_t end = declaration.find_first_of(" =");
        if (EqualsIgnoringCase(declaration.substr(0, end), name)) return &constant;
    }
    return nullptr;
}

// The value a class constant stands for, read from its declaration as a literal is.
Result<Literal> ConstantValue(const Listing& listing, const ConstantName& constant) {
    const ListedRegistration* registration = FindClassOrModule(listing, constant.className);
    if (registration == nullptr) return Refused("no registered class \"" + constant.className + "\"");
    const ListedMember* found = FindConstant(registration, constant.name);
    if (found == nullptr) return Refused(registration->name + " has no constant \"" + constant.name + "\"");
    size_t equals = found->declaration.find('=');
    // Everything after the first equals sign: "kMax as Integer = 5" gives " 5", whose blank the
    // parser skips. A declaration without a value gives an empty text, which fails to parse and is
    // refused below.
    std::string text = equals == std::string::npos ? "" : found->declaration.substr(equals + 1);
    std::string error;
    Parser parser(text);
    std::optional<Literal> value = parser.Value(&error);
    // Leftover text is refused, so an expression such as 5 * 2 is not cut down to 5. A constant
    // defined by another constant is refused too, which means callers get a value they need not
    // look up again.
    if (!value || !parser.AtEnd() || std::holds_alternative<ConstantName>(*value)) {
        return Refused(registration->name + "." + constant.name + " = " + text +
                       ": a value user code here cannot pass");
    }
    return *value;
}

// Turns a parsed literal into what the host takes, with one overload for each kind of literal. It
// may create host strings and arrays through `user`, so it belongs to running a statement, not to
// parsing it.
Result<Value> ToValue(UserCode& user, const Listing& listing, const Literal& literal) {
    struct Visitor {
        UserCode& user;
        const Listing& listing;
        // A null reference is still a value: Settle reports it as one, not as a call without a
        // result.
        Result<Value> operator()(Nil) const { return Value(Reference{}); }
        Result<Value> operator()(bool b) const { return Value(b); }
        Result<Value> operator()(int64_t i) const { return Value(i); }
        Result<Value> operator()(uint64_t u) const { return Value(u); }
        Result<Value> operator()(Currency c) const { return Value(c); }
        // A String * N field takes the text itself: no host string is made for it.
        Result<Value> operator()(const StructureArray& array) const {
            std::vector<std::vector<UserCode::FieldValue>> elements;
            for (const std::vector<Literal>& element : array.elements) {
                std::vector<UserCode::FieldValue>& fields = elements.emplace_back();
                for (const Literal& field : element) {
                    // A copy, because a constant's name is replaced by its value while the parsed
                    // statement stays as it was.
                    Result<Literal> value = field;
                    if (const ConstantName* constant = std::get_if<ConstantName>(&field))
                        value = ConstantValue(listing, *constant);
                    if (!value) return value.error();
                    if (const std::string* text = std::get_if<std::string>(&*value)) {
                        fields.emplace_back(*text);
                        continue;
                    }
                    // The same visitor converts the field. Texts have been dealt with above and
                    // constants replaced, so mostly plain numbers, booleans and nil get here.
                    Result<Value> given = std::visit(*this, *value);
                    if (!given) return given.error();
                    fields.emplace_back(std::move(*given));
                }
            }
            // The array is made only after every field of every element has been converted, so a
            // refused field leaves no partly filled array in the host.
            Result<HostArray> made = user.NewStructureArray(array.structure, elements);
            if (!made) return made.error();
            return Value(Reference{*made});
        }
        Result<Value> operator()(double d) const { return Value(d); }
        Result<Value> operator()(const std::string& s) const {
            return Value(Reference{user.NewString(s, kEncodingUTF8)});
        }
        Result<Value> operator()(const ConstantName& c) const {
            // Looks the constant up and visits the result again, so a text constant becomes a host
            // string exactly as a quoted text would.
            Result<Literal> value = ConstantValue(listing, c);
            if (!value) return value.error();
            return std::visit(*this, *value);
        }
    };
    return std::visit(Visitor{user, listing}, literal);
}

// App in user code is the project's application object: in a desktop project a DesktopApplication
// where the plug-in extends that class, an Application before it.
std::string ApplicationClass(const Listing& listing, const std::string& target, const std::string& project) {
    // Only the word App is translated. Any other target goes through as the user wrote it.
    if (!EqualsIgnoringCase(target, "App")) return target;
    if (project == "console") return "ConsoleApplication";
    if (project == "web") return "WebApplication";
    for (const ListedRegistration& registration : listing.registrations) {
        // Classes are skipped because only an extension or a module can have a host class as its
        // subject. One such registration is enough to decide for the whole plug-in.
        if (registration.kind != RegistrationKind::kClass &&
            EqualsIgnoringCase(registration.Subject(), "DesktopApplication"))
            return "DesktopApplication";
    }
    return "Application";
}

// Code outside a class cannot New it when its Constructor is private or protected.
Result<void> CheckConstructorScope(const ListedRegistration* registration) {
    // No registered class means no constructor to check. The name is then left to CreateInstance,
    // which gives its own answer.
    if (registration == nullptr) return {};
    for (const ListedMember& method : registration->members(Section::kMethods)) {
        Declaration declaration = ParseDeclaration(method.declaration);
        // `new` takes no arguments, so only a Constructor without parameters matters. A private
        // one with parameters does not block the creation.
        if (!EqualsIgnoringCase(declaration.name, "Constructor") || !declaration.parameters.empty()) continue;
        // A method without a flag word counts as having no scope bits, and so as one that outside
        // code may call.
        uint32_t flags = method.flags.value_or(0);
        // 0x80 is tested first, so a method with both bits (0xC0) is reported as private.
        const char* scope = (flags & 0x80) != 0 ? "private" : (flags & 0x40) != 0 ? "protected" : nullptr;
        if (scope == nullptr) return {};
        return Refused(registration->name + ".Constructor is " + scope +
                       ": only code inside the class can create one with New (--ignore-scope calls "
                       "it anyway)");
    }
    return {};
}

// The hint for user code that has no instance yet: the plug-in's own first class that code
// outside it can create.
std::string CreateHint(const Listing& listing) {
    for (const ListedRegistration& registration : listing.registrations) {
        // A Result tests false when it holds a refusal, so this skips classes that New could not
        // create and takes the first of the rest in registration order.
        if (registration.kind != RegistrationKind::kClass || !CheckConstructorScope(&registration)) continue;
        return "create one first, as in: new " + registration.name;
    }
    return "the plug-in registers no class that user code can create";
}

// A member used without parentheses reads like a property when it is one, or when it is a method
// declared "name as type" without parameters; otherwise it is a call.
bool ReadsLikeProperty(const ListedRegistration* registration, bool shared, std::string_view member) {
    // For a name without a registration the answer is false. OnInstance then still asks about
    // properties that user code declared itself.
    if (registration == nullptr) return false;
    // A module's members are all reached without an instance, as a class's shared members are.
    bool module = registration->kind == RegistrationKind::kModule;
    // `shared` picks the section for classes only. A module's members are looked up in the plain
    // sections whichever way the caller asks.
    Section properties = shared && !module ? Section::kSharedProperties : Section::kProperties;
    Section methods = shared && !module ? Section::kSharedMethods : Section::kMethods;
    for (const ListedMember& property : registration->members(properties)) {
        if (EqualsIgnoringCase(ParseDeclaration(property.declaration).name, member)) return true;
    }
    for (const ListedMember& method : registration->members(methods)) {
        Declaration declaration = ParseDeclaration(method.declaration);
        // The member may be a whole declaration, since Parse accepts a quoted text after the dot.
        // It is therefore compared with the bare name and with the full declaration.
        if (!EqualsIgnoringCase(declaration.name, member) && !EqualsIgnoringCase(method.declaration, member))
            continue;
        // A match with parameters or without a result does not end the search: a later overload
        // "Count as Integer" still counts after "Count(kind as Integer) as Integer".
        if (declaration.parameters.empty() && !declaration.resultType.empty()) return true;
    }
    return false;
}

// What the host saw from one point on: the calls into it, the debug lines, the exceptions raised.
class Recorder {
  public:
    explicit Recorder(const Host& host) : host_(host) { Begin(); }

    // Remembers how long each of the host's lists is now. Take copies what lies beyond these
    // marks, which works only while the lists do nothing but grow.
    void Begin() {
        calls_ = host_.calls().size();
        lines_ = host_.debugLines().size();
        raised_ = host_.raised().size();
        notes_ = host_.notes().size();
    }

    // Since Begin; starts again from here.
    Effects Take() {
        Effects effects;
        // Copies, so that an outcome keeps its effects however the host's lists change afterwards.
        effects.calls.assign(host_.calls().begin() + static_cast<std::ptrdiff_t>(calls_),
                             host_.calls().end());
        effects.debugLines.assign(host_.debugLines().begin() + static_cast<std::ptrdiff_t>(lines_),
                                  host_.debugLines().end());
        // Uses the mark of the debug lines, so the host must keep one source for each debug line,
        // in the same order.
        effects.debugSources.assign(host_.debugLineSources().begin() + static_cast<std::ptrdiff_t>(lines_),
                                    host_.debugLineSources().end());
        effects.raised.assign(host_.raised().begin() + static_cast<std::ptrdiff_t>(raised_),
                              host_.raised().end());
        effects.notes.assign(host_.notes().begin() + static_cast<std::ptrdiff_t>(notes_),
                             host_.notes().end());
        // Moves the marks forward, so two calls in a row do not report the same effect twice.
        // Create depends on this to keep the effects of a failed creation apart from those of its
        // cleanup.
        Begin();
        return effects;
    }

  private:
    const Host& host_;
    size_t calls_ = 0;
    size_t lines_ = 0;
    size_t raised_ = 0;
    size_t notes_ = 0;
};

// Appends formatted lines to a string its caller owns. It keeps references to the options and to
// that string, so both must outlive it.
class Transcript {
  public:
    Transcript(const CallOptions& options, std::string* out) : options_(options), out_(*out) {}

    void Show(const Effects& effects) {
        // Effects are grouped by kind, not interleaved as they happened. The option hides only the
        // calls into the host; log lines, notes and exceptions are shown regardless.
        if (options_.showCalls) {
            for (const Call& call : effects.calls) {
                Wrapped("  host  ", call.entry + (call.args.empty() ? "" : " " + call.args), "\x1b[2m");
            }
        }
        for (const std::string& line : effects.debugLines) Wrapped("  log   ", line, "\x1b[36m");
        for (const std::string& note : effects.notes) Wrapped("  ", note, "\x1b[35m");
        for (const RaisedException& exception : effects.raised) {
            Wrapped("  raised ", exception.className, "\x1b[31m");
            Wrapped("    Message      ", MessageText(exception), "");
            Wrapped("    ErrorNumber  ", std::to_string(exception.errorNumber), "");
        }
    }

    // `label` then `text`, wrapped under the text's first column.
    void Wrapped(const std::string& label, std::string_view text, const char* colour) {
        std::vector<std::string> lines = WrapText(text, label.size(), 0, options_.render.width);
        for (size_t i = 0; i < lines.size(); ++i) {
            // WrapText starts the first line with as many blanks as the label is long, and the
            // label takes their place. Later lines keep their blanks, so with "  log   " the text
            // lines up at the ninth column.
            std::string line = i == 0 ? label + lines[i].substr(label.size()) : lines[i];
            // Colour is added after wrapping, so the escape sequences do not count towards the
            // width. Each line is reset on its own, so no colour runs into the next one.
            if (options_.render.colour && *colour != '\0') line = colour + line + "\x1b[0m";
            out_ += line + '\n';
        }
    }
    void Line(const std::string& text) { out_ += text + '\n'; }
    void Header(const std::string& text) { Wrapped("", text, "\x1b[1m"); }

  private:
    const CallOptions& options_;
    std::string& out_;
};

// "handle Event [returns VALUE]", after its first word.
std::optional<Statement> ParseHandle(Parser& parser, Statement statement, std::string* error) {
    std::optional<std::string> name = parser.Identifier();
    if (!name) {
        *error = "handle takes an event name, as in: handle Action returns \"x\"";
        return std::nullopt;
    }
    statement.kind = Statement::Kind::kHandle;
    statement.member = *name;
    // The word is optional. In "handle Action 5" no word follows the name, so the 5 is left for
    // the check at the end, which refuses it.
    if (std::optional<std::string> word = parser.Identifier()) {
        if (!EqualsIgnoringCase(*word, "returns")) {
            *error = "handle takes an event name and, for an event with a result, returns VALUE";
            return std::nullopt;
        }
        std::optional<Literal> value = parser.Value(error);
        if (!value) return std::nullopt;
        // The result is the only argument a handle statement can have, so Reach can take the first
        // one or, without it, an empty value.
        statement.arguments.push_back(*value);
    }
    if (!parser.AtEnd()) {
        *error = "unexpected text after the statement";
        return std::nullopt;
    }
    return statement;
}

// Tries the keyword forms first and then [target].member, with an optional argument list and an
// optional assignment. It checks only the form: whether a class or member exists comes out when
// the statement runs.
std::optional<Statement> Parse(std::string_view text, std::string* error) {
    Statement statement;
    statement.text = std::string(text);
    Parser parser(text);
    std::optional<std::string> first = parser.Identifier();
    if (first && EqualsIgnoringCase(*first, "new")) {
        std::optional<std::string> name = parser.Identifier();
        // Nothing may follow the class name, so "new Sample(1)" is refused here and not run
        // without its argument.
        if (!name || !parser.AtEnd()) {
            *error = "new takes one class name, as in: new NSApplicationZRK";
            return std::nullopt;
        }
        statement.kind = Statement::Kind::kNew;
        statement.target = *name;
        return statement;
    }
    if (first && EqualsIgnoringCase(*first, "handle"))
        return ParseHandle(parser, std::move(statement), error);
    // "property" before a declaration; Property.member names a class or module so called.
    if (first && EqualsIgnoringCase(*first, "property") && !parser.Rest().starts_with('.')) {
        if (parser.Rest().empty()) {
            *error = "property takes a declaration, as in: property Visits as Integer";
            return std::nullopt;
        }
        statement.kind = Statement::Kind::kProperty;
        // The declaration is handed on as written, apart from the blanks around it.
        // DeclareProperty is what reads it.
        statement.member = std::string(parser.Rest());
        return statement;
    }
    // Stays empty when the statement starts with a dot. Reach takes an empty target to mean the
    // newest instance.
    if (first) statement.target = *first;
    if (!parser.Take('.')) {
        *error = first ? "a member is missing: write " + *first + ".member, or new " + *first
                       : "a statement starts with new, .member or Class.member";
        return std::nullopt;
    }
    if (std::optional<std::string> name = parser.Identifier()) {
        statement.member = *name;
    } else if (std::optional<std::string> declaration = parser.Quoted(error)) {
        statement.member = *declaration;
    } else {
        // An empty `error` means there was no opening quote, so the sentence is written here.
        // Otherwise Quoted has already said what is wrong with its text and that message is kept.
        if (error->empty()) *error = "a member name is missing after \".\"";
        return std::nullopt;
    }
    // Without a parenthesis or an equals sign the kind keeps its default from Statement. ".Count"
    // and ".Count()" are thus different statements, and only the first may turn out to be a
    // property.
    if (parser.Take('(')) {
        statement.kind = Statement::Kind::kCall;
        if (!parser.Take(')')) {
            do {
                std::optional<Literal> value = parser.Value(error);
                if (!value) return std::nullopt;
                statement.arguments.push_back(*value);
            } while (parser.Take(','));
            if (!parser.Take(')')) {
                *error = "the argument list lacks its closing \")\"";
                return std::nullopt;
            }
        }
        if (parser.Take('=')) {
            // The assigned value goes last, after the arguments in parentheses: ".Item(2) = 5"
            // holds 2 and 5. OnInstance and OnShared split the list that way, so an assignment
            // must have at least one argument.
            statement.kind = Statement::Kind::kAssign;
            std::optional<Literal> value = parser.Value(error);
            if (!value) return std::nullopt;
            statement.arguments.push_back(*value);
        }
    } else if (parser.Take('=')) {
        statement.kind = Statement::Kind::kAssign;
        std::optional<Literal> value = parser.Value(error);
        if (!value) return std::nullopt;
        statement.arguments.push_back(*value);
    }
    if (!parser.AtEnd()) {
        *error = "unexpected text after the statement";
        return std::nullopt;
    }
    return statement;
}

}  // namespace

// The entry point for callers, who get either a statement or the parser's sentence as a refusal.
// Nothing is run here, so all statements can be checked for form before the first one has an
// effect.
Result<Statement> ParseStatement(std::string_view text) {
    std::string error;
    std::optional<Statement> statement = Parse(text, &error);
    if (!statement) return Refused(error);
    return std::move(*statement);
}

// A text without an encoding is kept apart from one whose encoding has no name here, which is
// shown as a hexadecimal number.
std::string EncodingLabel(std::optional<Encoding> encoding) {
    if (!encoding) return "no encoding";
    switch (*encoding) {
        case kEncodingUTF8:
            return "UTF-8";
        case kEncodingUTF16:
            return "UTF-16";
        case kEncodingUTF32:
            return "UTF-32";
        case kEncodingASCII:
            return "ASCII";
        default:
            return HexEncoding(*encoding);
    }
}

std::string MessageText(const RaisedException& exception) {
    // An exception without a message reads nil. One with an empty message still shows its
    // encoding, so the two can be told apart.
    if (!exception.message) return "nil";
    return QuoteBytes(exception.message->bytes) + " " + EncodingLabel(exception.message->encoding);
}

namespace {

// What a statement gave user code: the value of a read or call, nullopt after an assignment.
using Given = std::optional<Value>;

// Result says whether the statement could run, and the optional inside it whether it had a value
// to give. A refusal passes through unchanged.
Result<Given> ValueGiven(Result<Value> value) {
    if (!value) return value.error();
    return Given(std::move(*value));
}

// The empty optional is what Settle later reports as an assignment.
Result<Given> Assigned(const Result<void>& done) {
    if (!done) return done.error();
    return Given();
}

// A read, assignment or call on the instance user code holds.
Result<Given> OnInstance(UserCode& user, const ListedRegistration* registration, HostObject instance,
                         const Statement& statement, const std::vector<Value>& arguments) {
    switch (statement.kind) {
        // The text alone does not show whether ".Title" reads a property or calls a method. The
        // listing is asked first, then the properties user code declared on this instance, and
        // what neither knows is called as a method.
        case Statement::Kind::kRead: {
            bool property = ReadsLikeProperty(registration, false, statement.member);
            if (!property) {
                Result<bool> declared = user.HasDeclaredProperty(instance, statement.member);
                if (!declared) return declared.error();
                property = *declared;
            }
            return ValueGiven(property ? user.GetProperty(instance, statement.member)
                                       : user.CallMethod(instance, statement.member));
        }
        case Statement::Kind::kAssign:
            // The last argument is the value, the ones before it are the property's parameters.
            // For ".Title = 1" that second range is empty.
            return Assigned(user.SetProperty(instance, statement.member, arguments.back(),
                                             {arguments.begin(), arguments.end() - 1}));
        default:
            return ValueGiven(user.CallMethod(instance, statement.member, arguments));
    }
}

// A read, assignment or call on a registered class or module by its name.
Result<Given> OnShared(UserCode& user, const Listing& listing, const ListedRegistration* registration,
                       const Statement& statement, const std::vector<Value>& arguments) {
    switch (statement.kind) {
        case Statement::Kind::kRead:
            if (ReadsLikeProperty(registration, true, statement.member))
                return ValueGiven(user.GetSharedProperty(statement.target, statement.member));
            // Constants come after shared properties and before methods. A name that is neither a
            // property nor a constant is left to the host as a call without arguments.
            if (FindConstant(registration, statement.member) != nullptr)
                return ValueGiven(ToValue(user, listing, ConstantName{statement.target, statement.member}));
            return ValueGiven(user.CallSharedMethod(statement.target, statement.member));
        case Statement::Kind::kAssign:
            return Assigned(user.SetSharedProperty(statement.target, statement.member, arguments.back(),
                                                   {arguments.begin(), arguments.end() - 1}));
        default:
            return ValueGiven(user.CallSharedMethod(statement.target, statement.member, arguments));
    }
}

// Decides how a statement is reported. It looks at the recorded effects first, so
// `outcome->effects` must be filled before the call or a raised exception goes unnoticed.
void Settle(Host& host, const Given& result, Outcome* outcome) {
    if (!outcome->effects.raised.empty()) {
        outcome->kind = Outcome::Kind::kRaised;  // the exception replaces the result for user code
    } else if (!result) {
        outcome->kind = Outcome::Kind::kAssigned;
    } else if (std::holds_alternative<std::monostate>(*result)) {
        outcome->kind = Outcome::Kind::kDone;
    } else {
        outcome->kind = Outcome::Kind::kValue;
        outcome->value = host.Describe(*result);
    }
}

// A run of user code as it goes: the instances it holds, the newest the one ".member" statements use.
struct UserCodeState {
    // Members are initialised in the order they are declared, and `user` and `recorder` are built
    // from `host`, so it must stay above them. Host, listing and project are references that must
    // outlive the run.
    Host& host;
    const Listing& listing;
    bool ignoreScope;
    const std::string& project;
    UserCode user{host};
    Recorder recorder{host};
    // In order of creation. Only objects user code got to see are here; one whose creation raised
    // is destroyed by Create and not added.
    std::vector<HostObject> alive{};
    HostObject instance = nullptr;
    // The name as written after `new`, kept so that the instance's registration can be found again
    // for reads.
    std::string instanceClass{};
};

Result<void> Create(UserCodeState& run, const Statement& statement, Outcome* outcome) {
    if (!run.ignoreScope) {
        // Checked before anything is created, so a refused `new` leaves no object behind.
        if (Result<void> allowed = CheckConstructorScope(FindClass(run.listing, statement.target)); !allowed)
            return allowed;
    }
    Result<HostObject> created = run.user.CreateInstance(statement.target);
    if (!created) return created.error();
    // Taken before anything else, because the recorded exceptions decide whether user code gets
    // the object.
    outcome->effects = run.recorder.Take();
    if (!outcome->effects.raised.empty()) {
        // The creation raised: user code never sees the object, and the host lets it go.
        outcome->kind = Outcome::Kind::kNoInstance;
        // Described while the object still exists, since the next step destroys it. The instance
        // held before this statement stays the current one.
        outcome->value = run.host.Describe(Reference{*created});
        if (Result<void> destroyed = run.user.DestroyInstance(*created); !destroyed) return destroyed;
        outcome->cleanup = run.recorder.Take();
        return {};
    }
    run.alive.push_back(*created);
    run.instance = *created;
    run.instanceClass = statement.target;
    Settle(run.host, Value(Reference{*created}), outcome);
    return {};
}

// A statement other than `new`: on the instance, a class or module, or a host class it extends.
Result<Given> Reach(UserCodeState& run, const Statement& statement, const std::vector<Value>& arguments) {
    UserCode& user = run.user;
    const Listing& listing = run.listing;
    // These statements act on an instance, so they are refused before any call is made. Statements
    // with a target work without one.
    if ((statement.kind == Statement::Kind::kHandle || statement.kind == Statement::Kind::kProperty ||
         statement.target.empty()) &&
        run.instance == nullptr)
        return Refused("there is no instance yet; " + CreateHint(listing));
    if (statement.kind == Statement::Kind::kHandle) {
        Result<void> handled =
            user.Handle(run.instance, statement.member, arguments.empty() ? Value{} : arguments.front());
        if (!handled) return handled.error();
        // A present but empty value, unlike the empty optional of an assignment, so the transcript
        // does not say "assigned".
        return Given(Value{});
    }
    if (statement.kind == Statement::Kind::kProperty) {
        if (Result<void> declared = user.DeclareProperty(run.instance, statement.member); !declared)
            return declared.error();
        return Given(Value{});
    }
    if (statement.target.empty())
        return OnInstance(user, FindClass(listing, run.instanceClass), run.instance, statement, arguments);
    // A registered class or module takes precedence. Only a name that is neither is taken for a
    // host class the plug-in extends.
    if (const ListedRegistration* registration = FindClassOrModule(listing, statement.target))
        return OnShared(user, listing, registration, statement, arguments);
    // A host class can be reached here only through extension methods, which can be called but not
    // assigned to.
    if (statement.kind == Statement::Kind::kAssign) {
        return Refused("no registered class \"" + statement.target + "\" with a shared property \"" +
                       statement.member + "\"");
    }
    return ValueGiven(user.CallExtensionMethod(ApplicationClass(listing, statement.target, run.project),
                                               statement.member, arguments));
}

// One statement, its effects and what it gave user code into `outcome`.
Result<void> RunStatement(UserCodeState& run, const Statement& statement, Outcome* outcome) {
    // Arguments are converted in order before the member is reached, so a bad one stops the
    // statement before its call. RunUserCode has already set the marks, so host calls made while
    // converting count as effects of this statement.
    std::vector<Value> arguments;
    for (const Literal& literal : statement.arguments) {
        Result<Value> value = ToValue(run.user, run.listing, literal);
        if (!value) return value.error();
        arguments.push_back(std::move(*value));
    }
    if (statement.kind == Statement::Kind::kNew) return Create(run, statement, outcome);
    Result<Given> result = Reach(run, statement, arguments);
    // The effects are left with the recorder on this path: RunUserCode takes them for the refused
    // outcome.
    if (!result) return result.error();
    outcome->effects = run.recorder.Take();
    Settle(run.host, *result, outcome);
    return {};
}

// The host lets the instances go when user code ends, the newest first.
Result<void> DestroyAlive(UserCodeState& run, std::vector<Outcome>* outcomes) {
    for (auto it = run.alive.rbegin(); it != run.alive.rend(); ++it) {
        Outcome outcome;
        outcome.kind = Outcome::Kind::kDestroyed;
        run.recorder.Begin();
        // The description has to come before the destruction, after which there is no object left
        // to describe.
        outcome.value = run.host.Describe(Reference{*it});
        if (Result<void> destroyed = run.user.DestroyInstance(*it); !destroyed) return destroyed;
        outcome.effects = run.recorder.Take();
        outcomes->push_back(std::move(outcome));
    }
    return {};
}

}  // namespace

// Runs the statements in order and adds an outcome for each, then one for each instance destroyed
// at the end. A refusal ends the run with its outcome added last. An exception raised by the
// plug-in is an ordinary outcome, and the next statement still runs.
Result<void> RunUserCode(Host& host, const Listing& listing, const std::vector<Statement>& statements,
                         std::vector<Outcome>* outcomes,
                         const std::function<Result<void>(const Statement&)>& before, bool ignoreScope,
                         const std::string& project) {
    UserCodeState run{host, listing, ignoreScope, project};
    // Counts from 1 because the number appears in the refusal message; the index is one less.
    for (size_t number = 1; number <= statements.size(); ++number) {
        const Statement& statement = statements[number - 1];
        if (before) {
            // Ends the run before the statement starts, so it gets no outcome.
            if (Result<void> ready = before(statement); !ready) return ready;
        }
        Outcome outcome;
        outcome.statement = statement.text;
        // Set after `before` has run, so whatever that callback causes in the host is not put down
        // to the statement.
        run.recorder.Begin();
        if (Result<void> ran = RunStatement(run, statement, &outcome); !ran) {
            outcome.kind = Outcome::Kind::kRefused;
            outcome.effects = run.recorder.Take();
            outcome.value =
                "statement " + std::to_string(number) + " (" + statement.text + "): " + ran.error().sentence;
            // Copied, not moved, because the refusal returned next uses the same sentence.
            outcomes->push_back(outcome);
            return Refused(outcome.value);
        }
        outcomes->push_back(std::move(outcome));
    }
    return DestroyAlive(run, outcomes);
}

std::string RenderOutcomes(const std::vector<Outcome>& outcomes, const CallOptions& options) {
    std::string out;
    Transcript transcript(options, &out);
    bool ended = false;
    for (const Outcome& outcome : outcomes) {
        if (outcome.kind == Outcome::Kind::kDestroyed) {
            // The heading is written once, above the first destroyed instance. This relies on
            // RunUserCode putting those outcomes after all statements.
            if (!ended) transcript.Header("end of user code");
            ended = true;
            transcript.Line("  " + outcome.value + " destroyed");
            transcript.Show(outcome.effects);
            continue;
        }
        transcript.Wrapped("> ", outcome.statement, "\x1b[1m");
        transcript.Show(outcome.effects);
        switch (outcome.kind) {
            case Outcome::Kind::kNoInstance:
                transcript.Line("  no instance: the creation raised; " + outcome.value + " is destroyed");
                transcript.Show(outcome.cleanup);
                break;
            case Outcome::Kind::kAssigned:
                transcript.Line("  assigned");
                break;
            case Outcome::Kind::kDone:
                transcript.Line("  done");
                break;
            case Outcome::Kind::kValue:
                if (!outcome.value.empty()) transcript.Wrapped("  = ", outcome.value, "");
                break;
            // Raised and refused statements get no closing line here. The exception has already
            // been shown with the effects, and the refusal's sentence goes back to the caller of
            // RunUserCode.
            default:
                break;
        }
    }
    return out;
}

// There is no default case, so compilers that check switches over enums can point out a kind
// without a name. The empty text after the switch is for values outside the enum.
const char* OutcomeKindName(Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::kValue:
            return "value";
        case Outcome::Kind::kDone:
            return "done";
        case Outcome::Kind::kAssigned:
            return "assigned";
        case Outcome::Kind::kRaised:
            return "raised";
        case Outcome::Kind::kNoInstance:
            return "no instance";
        case Outcome::Kind::kDestroyed:
            return "destroyed";
        case Outcome::Kind::kRefused:
            return "refused";
    }
    return "";
}

// Keeps the order in which the names were first asked for, and carries `withheld` along so that a
// name held back in this run differs from one this host does not have.
std::vector<UnansweredAsk> UnansweredAsks(const Host& host) {
    std::vector<UnansweredAsk> unanswered;
    for (const AskedEntry& asked : AskedEntries(host)) {
        if (!asked.Answered()) unanswered.push_back({asked.name, asked.asks, asked.withheld});
    }
    return unanswered;
}

std::string RenderUnanswered(const Host& host, const RenderOptions& options) {
    std::vector<UnansweredAsk> unanswered = UnansweredAsks(host);
    // An empty text, without heading or blank line, so the caller can append the result
    // unconditionally.
    if (unanswered.empty()) return "";
    size_t width = 0;
    for (const UnansweredAsk& ask : unanswered) width = std::max(width, ask.name.size());
    std::string out;
    // A named variable because Transcript keeps a reference to its options; a temporary would be
    // gone before the first line is written.
    CallOptions callOptions;
    callOptions.render = options;
    Transcript transcript(callOptions, &out);
    transcript.Header("Entry points asked for and not offered (" + std::to_string(unanswered.size()) + ")");
    for (const UnansweredAsk& ask : unanswered) {
        // Pads each name to the longest one plus two blanks: with a longest name of 20 characters,
        // one of 14 gets 8. The width is the maximum, so the subtraction cannot wrap below zero.
        transcript.Line("  " + ask.name + std::string(width - ask.name.size() + 2, ' ') +
                        (ask.withheld ? "withheld" : "not offered") + ", asked " + std::to_string(ask.asks) +
                        (ask.asks == 1 ? " time" : " times"));
    }
    return out + "\n";
}

}  // namespace zrkhost::render
