// SPDX-License-Identifier: MIT
#include "bridge/services/error_text_tables.h"

#include "bridge/core/result_code.h"

namespace lv::bridge {

const char* const kLanguageCodes[kLanguageCount] = {"eng", "spa", "cat"};

namespace {

// Windows-1252 bytes written as escapes, so that neither the source encoding
// nor the compiler's execution character set can change them. An escape that
// a hex digit would follow ends its literal.
constexpr const char* kTexts[kLanguageCount][kErrorTextCount] = {
    {
        "Operation has been successfully completed",
        "Invalid parameter",
        "Invalid id",
        "Not connected",
        "Unsupported mode",
        "Host not found",
        "Communication broken",
        "Unsupported language",
        "Buffer too small",
        "Buffer too big",
        "Invalid response",
        "Not enough memory",
        "Cannot free invalid buffer",
        "Function not found",
        "Lumarra3D is not installed",
        "Invalid command",
        "Unknown product",
        "Cannot create process",
        "Invalid URL",
        "No data",
        "Socket already connected",
    },
    {
        "Operaci\xF3n finalizada con \xE9xito",
        "Par\xE1metro incorrecto",
        "Identificador no v\xE1lido",
        "No se est\xE1 conectado",
        "Modo no soportado",
        "Servidor no encontrado",
        "Se ha roto la comunicacion",
        "Idioma no soportado",
        "Buffer demasiado peque\xF1o",
        "Buffer demasiado grande",
        "Formato de respuesta err\xF3nea",
        "Memoria insuficiente",
        "No se puede liberar un buffer I/O",
        "Funci\xF3n no encontrada",
        "Lumarra3D no est\xE1 instalado",
        "Comando inv\xE1lido",
        "Producto desconocido",
        "No se pudo crear el proceso",
        "URL incorrecta",
        "No hay datos",
        "El socket ya est\xE1 conectado",
    },
    {
        "Operaci\xF3 finalitzada amb \xE8xit",
        "Par\xE0metre incorrecte",
        "Identificador no v\xE0lid",
        "No s'est\xE0 connectat",
        "Mode no suportat",
        "Servidor no trobat",
        "S'ha trencat la comunicaci\xF3",
        "Idioma no suportat",
        "Buffer massa petit",
        "Buffer massa gran",
        "El format de la resposta \xE9s erroni",
        "Mem\xF2ria insuficient",
        "No es pot alliberar un buffer d'entrada/sortida",
        "Funci\xF3 no trobada",
        "Lumarra3D no est\xE0 instal\xB7lat",
        "Comanda inv\xE0lida",
        "Producte desconegut",
        "No s'ha pogut crear el proc\xE9s",
        "URL incorrecta",
        "No n'hi ha dades",
        "El socket ja est\xE0 conectat",
    },
};

}  // namespace

const char* ErrorTableText(std::size_t language, std::int32_t code) {
    if (language >= kLanguageCount || code > Ok || code < kLowestResultCode) return nullptr;
    return kTexts[language][-code];
}

}  // namespace lv::bridge
