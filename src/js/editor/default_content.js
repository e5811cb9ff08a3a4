// The sample document shown when a window starts without a document
// (the last start road of app.js puts it into a fresh editor state).
(function () {
'use strict';

const DEFAULT_CONTENT = `
## たまご焼き
\`\`\`mermaid
flowchart TD
    A[卵をボウルに割り入れる] --> B[調味料を加えて混ぜる]
    B --> C[卵焼き器を熱し油をひく]
    C --> D[卵液の適量を流し込む]
    D --> E[半熟になったら奥から手前へ巻く]
    E --> F{卵液は残っている？}
    F -- はい --> G[空いた部分に油をひき卵液を足す]
    G --> E
    F -- いいえ --> H[形を整える]
    H --> I([完成])
\`\`\`
`;

Features.provide({ DEFAULT_CONTENT });
})();
