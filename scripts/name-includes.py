#!/usr/bin/env python3
"""Rewrites bare includes of the core's and the windows' headers into their subsystem form."""
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else '.'
names = {}
for part in ('core', 'gui'):
    base = os.path.join(root, 'src', part)
    for sub in sorted(os.listdir(base)):
        d = os.path.join(base, sub)
        if not os.path.isdir(d):
            continue
        for f in os.listdir(d):
            if f.endswith('.h'):
                names[f] = sub + '/' + f
pat = re.compile(r'^(\s*#\s*include\s*)"([^"/]+\.h)"', re.M)
changed = []
for top in ('src', 'tests', 'bench', 'fuzz'):
    for dp, dn, fn in os.walk(os.path.join(root, top)):
        for f in fn:
            if not f.endswith(('.cpp', '.h')):
                continue
            p = os.path.join(dp, f)
            text = open(p, encoding='utf-8').read()
            new = pat.sub(lambda m: m.group(1) + '"' + names.get(m.group(2), m.group(2)) + '"', text)
            if new != text:
                open(p, 'w', encoding='utf-8').write(new)
                changed.append(p)
print('\n'.join(changed))
