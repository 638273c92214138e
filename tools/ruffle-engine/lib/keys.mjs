// Windows virtual key codes as the browser's key codes and names (KeyboardEvent.code / .key):
// Ruffle turns the code back into the movie's key code, the key into its character.

const named = {
    0x08: ['Backspace', 'Backspace'], 0x09: ['Tab', 'Tab'], 0x0d: ['Enter', 'Enter'],
    0x10: ['ShiftLeft', 'Shift'], 0x11: ['ControlLeft', 'Control'], 0x12: ['AltLeft', 'Alt'],
    0x13: ['Pause', 'Pause'], 0x14: ['CapsLock', 'CapsLock'], 0x1b: ['Escape', 'Escape'],
    0x20: ['Space', ' '], 0x21: ['PageUp', 'PageUp'], 0x22: ['PageDown', 'PageDown'],
    0x23: ['End', 'End'], 0x24: ['Home', 'Home'], 0x25: ['ArrowLeft', 'ArrowLeft'],
    0x26: ['ArrowUp', 'ArrowUp'], 0x27: ['ArrowRight', 'ArrowRight'], 0x28: ['ArrowDown', 'ArrowDown'],
    0x2d: ['Insert', 'Insert'], 0x2e: ['Delete', 'Delete'],
    0x5b: ['MetaLeft', 'Meta'], 0x5c: ['MetaRight', 'Meta'], 0x5d: ['ContextMenu', 'ContextMenu'],
    0x6a: ['NumpadMultiply', '*'], 0x6b: ['NumpadAdd', '+'], 0x6d: ['NumpadSubtract', '-'],
    0x6e: ['NumpadDecimal', '.'], 0x6f: ['NumpadDivide', '/'],
    0x90: ['NumLock', 'NumLock'], 0x91: ['ScrollLock', 'ScrollLock'],
    0xa0: ['ShiftLeft', 'Shift'], 0xa1: ['ShiftRight', 'Shift'], 0xa2: ['ControlLeft', 'Control'],
    0xa3: ['ControlRight', 'Control'], 0xa4: ['AltLeft', 'Alt'], 0xa5: ['AltRight', 'Alt'],
    0xba: ['Semicolon', ';'], 0xbb: ['Equal', '='], 0xbc: ['Comma', ','], 0xbd: ['Minus', '-'],
    0xbe: ['Period', '.'], 0xbf: ['Slash', '/'], 0xc0: ['Backquote', '`'], 0xdb: ['BracketLeft', '['],
    0xdc: ['Backslash', '\\'], 0xdd: ['BracketRight', ']'], 0xde: ['Quote', "'"],
};

// { code, key } for a virtual key; null for one the browser has no code for.
export function browserKey(vk) {
    if (vk >= 0x41 && vk <= 0x5a) return { code: `Key${String.fromCharCode(vk)}`, key: String.fromCharCode(vk + 32) };
    if (vk >= 0x30 && vk <= 0x39) return { code: `Digit${vk - 0x30}`, key: String(vk - 0x30) };
    if (vk >= 0x60 && vk <= 0x69) return { code: `Numpad${vk - 0x60}`, key: String(vk - 0x60) };
    if (vk >= 0x70 && vk <= 0x87) return { code: `F${vk - 0x6f}`, key: `F${vk - 0x6f}` };
    const n = named[vk];
    return n ? { code: n[0], key: n[1] } : null;
}

// The modifier a virtual key holds (the browser's modifier bits: Alt 1, Control 2, Shift 8).
export function modifierBit(vk) {
    if (vk === 0x12 || vk === 0xa4 || vk === 0xa5) return 1;
    if (vk === 0x11 || vk === 0xa2 || vk === 0xa3) return 2;
    if (vk === 0x10 || vk === 0xa0 || vk === 0xa1) return 8;
    return 0;
}
