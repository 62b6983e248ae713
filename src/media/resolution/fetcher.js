// Evaluated in the page every half second: the absolute address of the first
// <video>'s media (its src, else its first <source>), or "" while there is none.
(function () {
    try {
        var video = document.querySelector('video');
        if (!video) return '';
        var src = video.getAttribute('src') ? video.src : '';
        if (!src) {
            var source = video.querySelector('source[src]');
            if (source) src = source.src;
        }
        if (!src) return '';
        var url = new URL(src, document.baseURI);
        return (url.protocol === 'http:' || url.protocol === 'https:') ? url.href : '';
    } catch (e) {
        return '';
    }
})();
