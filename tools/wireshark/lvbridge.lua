-- SPDX-License-Identifier: MIT
-- Wireshark dissector for the LvBridge frame protocol (the link between
-- LvBridge and the Lumarra3D viewer): a 4-byte little-endian length, then
-- "EXE name(arguments)" + LF, "SYS text" + LF or "RET code,length,payload".
--
-- Install: copy this file into Wireshark's personal Lua plugins folder
-- (Help > About Wireshark > Folders > "Personal Lua Plugins"; on Linux
-- ~/.local/lib/wireshark/plugins/, on Windows %APPDATA%\Wireshark\plugins\),
-- or load it for one run: tshark -X lua_script:lvbridge.lua ...
--
-- Frames on TCP port 3333 are decoded, and on any other port a TCP stream
-- whose data begins with a frame ("Decode As..." picks it by hand).
-- Display filters: lvbridge.command == "MOVE_TO", lvbridge.ret.code != 0,
-- lvbridge.sys == "FLUSH", lvbridge.tag == "RET ", _ws.expert and lvbridge.
--
-- A frame split over TCP segments is put together again, and several frames in
-- one segment are each decoded. A malformed frame is marked with an expert
-- error and decoded as far as it goes; the dissector itself never fails on it.
-- The text of a frame with an unknown tag is shown as text where it is
-- printable, else as bytes.
--
-- A frame that the capture ends inside of: with Wireshark's default TCP
-- reassembly the segments that hold its start wait for the rest, which never
-- comes; they stay "TCP segment of a reassembled PDU" and no frame, no error
-- is shown for them. When a segment leaves a frame incomplete, a dissector
-- cannot tell whether later packets bring the rest: Wireshark's Lua interface
-- has no event for the end of a capture, and TCP keeps such segments to itself
-- in a second pass. So they cannot be marked.
-- With reassembly off (tshark -o tcp.desegment_tcp_streams:FALSE; in Wireshark
-- Preferences > Protocols > TCP, "Allow subdissector to reassemble TCP
-- streams") each segment is decoded as it is, and such a frame shows the
-- expert error "Length reaches past the data of the stream" (lvbridge.cut).

local lvb = Proto("lvbridge", "LvBridge frame protocol")

local f = {
    length = ProtoField.uint32("lvbridge.length", "Length", base.DEC,
                               nil, nil, "Bytes of the frame text that follow the length field"),
    tag = ProtoField.string("lvbridge.tag", "Tag"),
    command = ProtoField.string("lvbridge.command", "Command"),
    args = ProtoField.string("lvbridge.args", "Arguments"),
    sys = ProtoField.string("lvbridge.sys", "System command"),
    ret_code = ProtoField.int32("lvbridge.ret.code", "Code", base.DEC),
    ret_length = ProtoField.uint32("lvbridge.ret.length", "Declared payload length", base.DEC),
    ret_payload = ProtoField.string("lvbridge.ret.payload", "Payload"),
    text = ProtoField.bytes("lvbridge.text", "Frame text"),
    text_string = ProtoField.string("lvbridge.text.string", "Frame text",
                                    "The frame text of an unknown or short frame, where it is printable"),
}
lvb.fields = { f.length, f.tag, f.command, f.args, f.sys, f.ret_code, f.ret_length,
               f.ret_payload, f.text, f.text_string }

local MALFORMED, PROTOCOL = expert.group.MALFORMED, expert.group.PROTOCOL
local ERROR, WARN = expert.severity.ERROR, expert.severity.WARN
local ef = {
    cut = ProtoExpert.new("lvbridge.cut", "Length reaches past the data of the stream",
                          MALFORMED, ERROR),
    too_long = ProtoExpert.new("lvbridge.too_long",
                               "Length above the largest frame a peer accepts; the stream cannot be followed further",
                               MALFORMED, ERROR),
    short = ProtoExpert.new("lvbridge.short", "Frame text shorter than its 4-byte tag",
                            MALFORMED, ERROR),
    unknown_tag = ProtoExpert.new("lvbridge.unknown_tag", "Unknown tag (not EXE, SYS or RET)",
                                  MALFORMED, ERROR),
    ret_no_code = ProtoExpert.new("lvbridge.ret.no_code", "RET frame without a code",
                                  MALFORMED, ERROR),
    ret_header = ProtoExpert.new("lvbridge.ret.bad_header",
                                 "RET header not of the form code,length,", MALFORMED, ERROR),
    ret_mismatch = ProtoExpert.new("lvbridge.ret.length_mismatch",
                                   "Declared payload length differs from the bytes in the frame",
                                   MALFORMED, ERROR),
    ret_negative = ProtoExpert.new("lvbridge.ret.negative",
                                   "Negative code: LvBridge takes this answer as unreadable (-10)",
                                   PROTOCOL, WARN),
    exe_form = ProtoExpert.new("lvbridge.exe.form",
                               "EXE text not of the form name(arguments) and a line feed",
                               MALFORMED, WARN),
    sys_form = ProtoExpert.new("lvbridge.sys.form", "SYS text without its final line feed",
                               MALFORMED, WARN),
}
lvb.experts = { ef.cut, ef.too_long, ef.short, ef.unknown_tag, ef.ret_no_code, ef.ret_header,
                ef.ret_mismatch, ef.ret_negative, ef.exe_form, ef.sys_form }

lvb.prefs.max_length = Pref.uint("Largest frame text", 64 * 1024 * 1024,
                                 "A longer length field is taken as a stream out of step")

local SUMMARY_ARGS = 48

-- A printable form of some bytes, for the Info column.
local function printable(s, limit)
    local cut = #s > limit
    if cut then s = s:sub(1, limit) end
    s = s:gsub("[^\32-\126]", function(c) return string.format("\\x%02X", c:byte()) end)
    if cut then s = s .. "..." end
    return s
end

-- Adds a string field for `len` bytes at `offset` of `tvb` (an empty range
-- where there are none); Wireshark reads the bytes itself.
local function add_text(tree, field, tvb, offset, len)
    if len == 0 then return tree:add(field, tvb(offset, 0), "") end
    return tree:add(field, tvb(offset, len))
end

-- At most `limit` bytes of `tvb` from `offset`, as a Lua string.
local function head(tvb, offset, limit)
    return tvb:raw(offset, math.min(limit, tvb:len() - offset))
end

-- The text of a frame that has no known form: as text where every byte is
-- printable (or a tab or line end), else as bytes.
local function add_frame_text(tree, tvb, offset, len)
    if tvb:raw(offset, len):find("[^\t\n\r\32-\126]") then
        return tree:add(f.text, tvb(offset, len))
    end
    return tree:add(f.text_string, tvb(offset, len))
end

local function set_info(pinfo, summary)
    -- The first frame of a segment replaces TCP's text; the next ones are added.
    if tostring(pinfo.cols.protocol) ~= "LvBridge" then
        pinfo.cols.protocol = "LvBridge"
        pinfo.cols.info = summary
    else
        pinfo.cols.info:append(" | " .. summary)
    end
end

-- Only the start of a frame text is copied into Lua: names and RET headers are
-- short, and arguments and payloads may run to megabytes.
local NAME_SEARCH = 4096

local function dissect_exe(text, tree, item)
    local len = text:len()
    local s = head(text, 0, NAME_SEARCH)
    local open = s:find("(", 5, true)
    if open == nil and len > #s then
        s = text:raw()
        open = s:find("(", 5, true)
    end
    if open == nil then
        add_text(tree, f.command, text, 4, len - 4)
        item:add_proto_expert_info(ef.exe_form)
        return "EXE " .. printable(head(text, 4, SUMMARY_ARGS + 1), SUMMARY_ARGS)
    end
    add_text(tree, f.command, text, 4, open - 5)
    local args_end = len
    if len >= open + 2 and text:raw(len - 2, 2) == ")\n" then
        args_end = len - 2
    else
        item:add_proto_expert_info(ef.exe_form)
    end
    add_text(tree, f.args, text, open, args_end - open)
    return "EXE " .. printable(s:sub(5, open - 1), SUMMARY_ARGS) .. "(" ..
               printable(text:raw(open, math.min(args_end - open, SUMMARY_ARGS + 1)),
                         SUMMARY_ARGS) .. ")"
end

local function dissect_sys(text, tree, item)
    local len = text:len()
    local last = len
    if text:raw(len - 1, 1) == "\n" then
        last = len - 1
    else
        item:add_proto_expert_info(ef.sys_form)
    end
    add_text(tree, f.sys, text, 4, last - 4)
    return "SYS " .. printable(text:raw(4, math.min(last - 4, SUMMARY_ARGS + 1)), SUMMARY_ARGS)
end

local function dissect_ret(text, tree, item)
    local len = text:len()
    local s = head(text, 0, 64)
    local code_first, code_last = s:find("^%-?%d+", 5)
    if code_first == nil then
        item:add_proto_expert_info(ef.ret_no_code)
        return "RET without a code"
    end
    local code = tonumber(s:sub(code_first, code_last))
    if code < -2147483648 or code > 2147483647 then
        tree:add(text(4, code_last - 4), "Code: " .. s:sub(code_first, code_last))
        item:add_proto_expert_info(ef.ret_header, "RET code does not fit 32 bits")
        return "RET " .. printable(s:sub(code_first, code_last), 12)
    end
    tree:add(f.ret_code, text(4, code_last - 4), code)
    if code < 0 then item:add_proto_expert_info(ef.ret_negative) end
    local summary = "RET " .. code
    local len_first, len_last = s:find("^%d+", code_last + 2)
    if s:sub(code_last + 1, code_last + 1) ~= "," or len_first == nil then
        item:add_proto_expert_info(ef.ret_header, "RET header without its payload length")
        return summary
    end
    local declared = tonumber(s:sub(len_first, len_last))
    if declared > 4294967295 then
        item:add_proto_expert_info(ef.ret_header, "RET payload length does not fit 32 bits")
        return summary
    end
    tree:add(f.ret_length, text(len_first - 1, len_last - len_first + 1), declared)
    if s:sub(len_last + 1, len_last + 1) ~= "," then
        item:add_proto_expert_info(ef.ret_header, "RET header without the comma after the length")
        return summary
    end
    local present = len - (len_last + 1)
    local shown = math.min(declared, present)
    add_text(tree, f.ret_payload, text, len_last + 1, shown)
    if declared ~= present then
        item:add_proto_expert_info(ef.ret_mismatch, string.format(
            "Declared payload length %d, the frame holds %d bytes", declared, present))
    end
    if shown == 0 then return summary end
    return summary .. ", " ..
               printable(text:raw(len_last + 1, math.min(shown, SUMMARY_ARGS + 1)), SUMMARY_ARGS)
end

-- One frame; `tvb` holds it from its length field on (less when cut short).
local function dissect_frame(tvb, pinfo, tree)
    local total = tvb:len()
    local item = tree:add(lvb, tvb())
    local length = tvb(0, 4):le_uint()
    item:add_le(f.length, tvb(0, 4))
    if length > lvb.prefs.max_length then
        item:add_proto_expert_info(ef.too_long)
        item:append_text(", length " .. length .. " (out of step)")
        set_info(pinfo, "length " .. length .. " out of step")
        return total
    end
    local held = math.min(length, total - 4)
    if length > held then
        item:add_proto_expert_info(ef.cut, string.format(
            "Length %d reaches past the data: %d bytes follow", length, held))
    end
    if held < 4 then
        -- Too short for a tag, or cut before its tag was complete.
        if length < 4 then item:add_proto_expert_info(ef.short) end
        if held > 0 then add_frame_text(item, tvb, 4, held) end
        set_info(pinfo, "short frame (" .. length .. ")")
        return total
    end
    local text = tvb(4, held):tvb()
    local tag = text:raw(0, 4)
    item:add(f.tag, tvb(4, 4))
    local summary
    if tag == "EXE " then
        summary = dissect_exe(text, item, item)
    elseif tag == "SYS " then
        summary = dissect_sys(text, item, item)
    elseif tag == "RET " then
        summary = dissect_ret(text, item, item)
    else
        add_frame_text(item, tvb, 4, held)
        item:add_proto_expert_info(ef.unknown_tag, "Unknown tag " .. printable(tag, 4))
        summary = "tag " .. printable(tag, 4)
        if held > 4 then
            summary = summary .. ": " .. printable(text:raw(4, math.min(held - 4, SUMMARY_ARGS + 1)), SUMMARY_ARGS)
        end
    end
    item:append_text(", " .. summary)
    set_info(pinfo, summary)
    return total
end

local function frame_length(tvb, pinfo, offset)
    local length = tvb(offset, 4):le_uint()
    -- A length nobody would send: the rest of the segment goes with it, instead
    -- of waiting for gigabytes that will never come.
    if length > lvb.prefs.max_length then return tvb:len() - offset end
    return 4 + length
end

function lvb.dissector(tvb, pinfo, tree)
    dissect_tcp_pdus(tvb, tree, 4, frame_length, dissect_frame, true)
    return tvb:len()
end

DissectorTable.get("tcp.port"):add(3333, lvb)

-- Other ports: a segment that begins with a plausible frame (a length of at
-- least 4 followed by one of the three tags) claims the whole conversation.
local function heuristic(tvb, pinfo, tree)
    if tvb:len() < 8 then return false end
    local length = tvb(0, 4):le_uint()
    if length < 4 or length > lvb.prefs.max_length then return false end
    local tag = tvb:raw(4, 4)
    if tag ~= "EXE " and tag ~= "SYS " and tag ~= "RET " then return false end
    pinfo.conversation = lvb
    lvb.dissector(tvb, pinfo, tree)
    return true
end
lvb:register_heuristic("tcp", heuristic)
