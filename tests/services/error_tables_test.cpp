// SPDX-License-Identifier: MIT
// The library's own texts: 21 codes in three languages, checked byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "cp1252.h"
#include "lvbridge.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

struct TextRow {
    std::int32_t code;
    const char8_t* texts[3];  // eng, spa, cat, as UTF-8
};

// clang-format off
constexpr TextRow kRows[] = {
    {0, {u8"Operation has been successfully completed", u8"Operación finalizada con éxito", u8"Operació finalitzada amb èxit"}},
    {-1, {u8"Invalid parameter", u8"Parámetro incorrecto", u8"Paràmetre incorrecte"}},
    {-2, {u8"Invalid id", u8"Identificador no válido", u8"Identificador no vàlid"}},
    {-3, {u8"Not connected", u8"No se está conectado", u8"No s'està connectat"}},
    {-4, {u8"Unsupported mode", u8"Modo no soportado", u8"Mode no suportat"}},
    {-5, {u8"Host not found", u8"Servidor no encontrado", u8"Servidor no trobat"}},
    {-6, {u8"Communication broken", u8"Se ha roto la comunicacion", u8"S'ha trencat la comunicació"}},
    {-7, {u8"Unsupported language", u8"Idioma no soportado", u8"Idioma no suportat"}},
    {-8, {u8"Buffer too small", u8"Buffer demasiado pequeño", u8"Buffer massa petit"}},
    {-9, {u8"Buffer too big", u8"Buffer demasiado grande", u8"Buffer massa gran"}},
    {-10, {u8"Invalid response", u8"Formato de respuesta errónea", u8"El format de la resposta és erroni"}},
    {-11, {u8"Not enough memory", u8"Memoria insuficiente", u8"Memòria insuficient"}},
    {-12, {u8"Cannot free invalid buffer", u8"No se puede liberar un buffer I/O", u8"No es pot alliberar un buffer d'entrada/sortida"}},
    {-13, {u8"Function not found", u8"Función no encontrada", u8"Funció no trobada"}},
    {-14, {u8"Lumarra3D is not installed", u8"Lumarra3D no está instalado", u8"Lumarra3D no està instal·lat"}},
    {-15, {u8"Invalid command", u8"Comando inválido", u8"Comanda invàlida"}},
    {-16, {u8"Unknown product", u8"Producto desconocido", u8"Producte desconegut"}},
    {-17, {u8"Cannot create process", u8"No se pudo crear el proceso", u8"No s'ha pogut crear el procés"}},
    {-18, {u8"Invalid URL", u8"URL incorrecta", u8"URL incorrecta"}},
    {-19, {u8"No data", u8"No hay datos", u8"No n'hi ha dades"}},
    {-20, {u8"Socket already connected", u8"El socket ya está conectado", u8"El socket ja està conectat"}},
};
// clang-format on

constexpr const char* kLanguages[] = {"eng", "spa", "cat"};

// The text of LvGetErrorStringA as bytes; "<none>" when no block came back.
std::string ErrorString(const char* language, std::int32_t code, LvResult* result = nullptr) {
    char* text = nullptr;
    LvResult r = LvGetErrorStringA(language, code, &text);
    if (result != nullptr) *result = r;
    if (text == nullptr) return "<none>";
    std::string bytes = text;
    LvFreeA(text);
    return bytes;
}

TEST(ErrorTablesTest, EveryCodeInEveryLanguage) {
    ASSERT_EQ(std::size(kRows), 21u);
    for (const TextRow& row : kRows) {
        for (std::size_t language = 0; language < 3; ++language) {
            SCOPED_TRACE(std::string(kLanguages[language]) + " " + std::to_string(row.code));
            LvResult result = 1;
            std::string text = ErrorString(kLanguages[language], row.code, &result);
            EXPECT_EQ(result, LV_OK);
            std::string expected = Cp1252FromUtf8(row.texts[language]);
            EXPECT_EQ(text, expected) << ToHex(text) << "\n" << ToHex(expected);
        }
    }
}

TEST(ErrorTablesTest, AccentedLettersAreWindows1252Bytes) {
    struct Case {
        const char* language;
        std::int32_t code;
        const char* hex;
    };
    const Case cases[] = {
        // "Buffer demasiado peque" then n-tilde (F1) and "o"
        {"spa", -8, "42 75 66 66 65 72 20 64 65 6D 61 73 69 61 64 6F 20 70 65 71 75 65 F1 6F"},
        // "Lumarra3D no est" a-grave (E0) " instal" middle dot (B7) "lat"
        {"cat", -14,
         "4C 75 6D 61 72 72 61 33 44 20 6E 6F 20 65 73 74 E0 20 69 6E 73 74 61 6C B7 6C 61 74"},
        // "Operaci" o-acute (F3) "n finalizada con " e-acute (E9) "xito"
        {"spa", 0,
         "4F 70 65 72 61 63 69 F3 6E 20 66 69 6E 61 6C 69 7A 61 64 61 20 63 6F 6E 20 E9 78 69 74 "
         "6F"},
        // "Par" a-acute (E1) "metro incorrecto"
        {"spa", -1, "50 61 72 E1 6D 65 74 72 6F 20 69 6E 63 6F 72 72 65 63 74 6F"},
        // "Operaci" o-acute "finalitzada amb " e-grave (E8) "xit"
        {"cat", 0,
         "4F 70 65 72 61 63 69 F3 20 66 69 6E 61 6C 69 74 7A 61 64 61 20 61 6D 62 20 E8 78 69 74"},
        // "Par" a-grave (E0) "metre incorrecte"
        {"cat", -1, "50 61 72 E0 6D 65 74 72 65 20 69 6E 63 6F 72 72 65 63 74 65"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.code));
        EXPECT_EQ(ToHex(ErrorString(c.language, c.code)), c.hex);
    }
}

TEST(ErrorTablesTest, UnknownLanguagesFallBackToEnglish) {
    // Letter case counts; only the first three characters are compared.
    for (const char* language : {"xyz", "en", "ca", "", "ENG", "SPA", "Cat", " cat", "fra"}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(ErrorString(language, -3), "Not connected");
    }
}

TEST(ErrorTablesTest, LongerLanguageTextsMatchByTheirFirstThreeCharacters) {
    EXPECT_EQ(ErrorString("catalan", -3), "No s'est\xE0 connectat");
    EXPECT_EQ(ErrorString("cat-ES", -19), "No n'hi ha dades");
    EXPECT_EQ(ErrorString("spanish", -19), "No hay datos");
    EXPECT_EQ(ErrorString("english", -19), "No data");
}

TEST(ErrorTablesTest, CodesBelowTheLowestGiveNoText) {
    for (const char* language : kLanguages) {
        LvResult result = 1;
        EXPECT_NE(ErrorString(language, -20, &result), "<none>");
        EXPECT_EQ(result, LV_OK);
    }
    for (std::int32_t code : {-21, -22, -100, INT32_MIN}) {
        SCOPED_TRACE(code);
        char sentinel = 0;
        char* text = &sentinel;
        EXPECT_EQ(LvGetErrorStringA("eng", code, &text), LV_INVALID_PARAMETER);
        EXPECT_EQ(text, &sentinel);
    }
}

TEST(ErrorTablesTest, MissingLanguageIsUnsupported) {
    char sentinel = 0;
    char* text = &sentinel;
    EXPECT_EQ(LvGetErrorStringA(nullptr, -1, &text), LV_UNSUPPORTED_LANGUAGE);
    EXPECT_EQ(text, &sentinel);
}

TEST(ErrorTablesTest, EachTextIsANewBlock) {
    char* first = nullptr;
    char* second = nullptr;
    ASSERT_EQ(LvGetErrorStringA("eng", -1, &first), LV_OK);
    ASSERT_EQ(LvGetErrorStringA("eng", -1, &second), LV_OK);
    EXPECT_NE(first, second);
    first[0] = 'X';  // the caller's own copy
    EXPECT_STREQ(second, "Invalid parameter");
    LvFreeA(first);
    LvFreeA(second);
}

}  // namespace
}  // namespace lv::test
