--------------------------------------------------------------------------------
-- zri_link: the upstream framer. Takes the stream of the source that the
-- arbiter has selected, one word per clock, cuts it into segments of at
-- most c_SEGMENT_WORDS words and sends each segment, once it is complete,
-- as whole link words without a gap: segment header, scrambled words,
-- CRC-32, zero padding (zri_pkg). Between segments it sends idle link
-- words and, every c_SYNC_INTERVAL link words, a sync link word.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;

entity zri_link is
   generic (
      g_LINK_WORDS : natural := 2   -- 32-bit words per link word, all lanes
   );
   port (
      clk        : in  std_logic;
      rst        : in  std_logic;
      src_id     : in  std_logic_vector(3 downto 0);
      src_word   : in  t_word;
      src_valid  : in  std_logic;
      src_last   : in  std_logic;
      src_ready  : out std_logic;
      link_data  : out std_logic_vector(32 * g_LINK_WORDS - 1 downto 0)
   );
end entity zri_link;

architecture rtl of zri_link is
   constant SEG : natural := c_SEGMENT_WORDS;
   type t_buffer is array (0 to SEG - 1) of t_word;
   signal segment      : t_buffer := (others => (others => '0'));
   signal count        : natural range 0 to SEG := 0;
   signal position     : natural range 0 to SEG + 2 + g_LINK_WORDS := 0;
   signal sending      : std_logic := '0';
   signal in_stream    : std_logic := '0';
   signal first_seg    : std_logic := '1';
   signal last_seg     : std_logic := '0';
   signal seg_source   : std_logic_vector(3 downto 0) := (others => '0');
   signal ready_i      : std_logic;
   signal accept       : std_logic;
   signal restart      : std_logic := '1';
   signal scrambled    : t_word;
   signal crc          : t_word;
   signal sync_count   : natural range 0 to c_SYNC_INTERVAL - 1 := c_SYNC_INTERVAL - 1;
   signal output       : std_logic_vector(32 * g_LINK_WORDS - 1 downto 0) := (others => '0');
begin

   -- Not while the scrambler and the CRC restart: the next word belongs to
   -- a new segment.
   ready_i   <= '1' when sending = '0' and restart = '0' and count < SEG else '0';
   accept    <= ready_i and src_valid;
   src_ready <= ready_i;

   u_scrambler : entity work.zri_scrambler
      port map (clk => clk, restart => restart, enable => accept, word_in => src_word, word_out => scrambled);

   u_crc : entity work.zri_gen_crc32
      port map (clk => clk, clear => restart, enable => accept, word => src_word, crc => crc);

   p_link : process (clk)
      variable header : t_word;
      variable p      : natural;
      variable word   : t_word;
   begin
      if rising_edge(clk) then
         restart <= '0';
         if rst = '1' then
            count      <= 0;
            sending    <= '0';
            in_stream  <= '0';
            first_seg  <= '1';
            restart    <= '1';
            sync_count <= c_SYNC_INTERVAL - 1;
            output     <= (others => '0');
         elsif sending = '0' then
            -- Filling: the link meanwhile idles.
            if accept = '1' then
               if count = 0 then
                  seg_source <= src_id;
                  first_seg  <= not in_stream;
               end if;
               segment(count) <= scrambled;
               count          <= count + 1;
               in_stream      <= not src_last;
               if src_last = '1' or count + 1 = SEG then
                  last_seg <= src_last;
                  sending  <= '1';
                  position <= 0;
               end if;
            end if;
            if sync_count = c_SYNC_INTERVAL - 1 then
               output     <= (others => '0');
               for i in 0 to g_LINK_WORDS - 1 loop
                  output(32 * i + 31 downto 32 * i) <= c_SYNC_WORD;
               end loop;
               sync_count <= 0;
            else
               for i in 0 to g_LINK_WORDS - 1 loop
                  output(32 * i + 31 downto 32 * i) <= c_IDLE_WORD;
               end loop;
               sync_count <= sync_count + 1;
            end if;
         else
            -- Sending: header, words, CRC, zeros.
            header := c_PKT_SEGMENT & seg_source & first_seg & last_seg & "000000" &
                      std_logic_vector(to_unsigned(count, 16));
            for i in 0 to g_LINK_WORDS - 1 loop
               p := position + i;
               if p = 0 then
                  word := header;
               elsif p <= count then
                  word := segment(p - 1);
               elsif p = count + 1 then
                  word := crc;
               else
                  word := (others => '0');
               end if;
               output(32 * i + 31 downto 32 * i) <= word;
            end loop;
            if sync_count /= c_SYNC_INTERVAL - 1 then
               sync_count <= sync_count + 1;
            end if;
            if position + g_LINK_WORDS >= count + 2 then
               sending <= '0';
               count   <= 0;
               restart <= '1';
            else
               position <= position + g_LINK_WORDS;
            end if;
         end if;
      end if;
   end process;

   link_data <= output;

end architecture rtl;
